// SPDX-License-Identifier: GPL-3.0-or-later
// The frame codec, as pure logic.
#include "bytes.h"
#include "codec.h"

#include <QTest>

#include <vector>

namespace {

// The parameters of the worked example, in frame order.
const TParameterValues kExample = {5000, 1000, 200, 100, 300, 150, 300, 150, 10, 2, 1, 900, -100, 2000};
// Laid out as lead byte AB, then the fourteen values as big-endian 16-bit words in bytes 1 to 28,
// a mode byte 03 at 29, the check 4E at 30 and the end byte 7C at 31; 5000 becomes 13 88 and -100
// becomes FF 9C.
const char* kExampleFrame =
    "AB 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 4E 7C";
// Carries the same words and mode byte as kExampleFrame, but it leads with CA and stops before the
// end byte; since AB XOR CA is 61, its check 2F equals 4E XOR 61.
const char* kExampleDump =
    "CA 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 2F";

} // namespace

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void commandFrames_data();
    void commandFrames();
    void parameterFrameExample();
    void parameterWords_data();
    void parameterWords();
    void dumpExample();
    void dumpWords_data();
    void dumpWords();
    void dumpBadCheck();
    void measurementExample();
    void measurementBadCheck();
    void ackValidity_data();
    void ackValidity();
    void boardSideRoundTrip();
};

void TestCodec::commandFrames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("frame");
    // Each command frame is code, 02, check, 7C, where the check is the XOR of the first two
    // bytes: AA XOR 02 gives A8.
    QTest::newRow("write request") << int(fcWriteRequest) << Hex("AA 02 A8 7C");
    QTest::newRow("connect") << int(fcConnect) << Hex("AC 02 AE 7C");
    QTest::newRow("disconnect") << int(fcDisconnect) << Hex("AD 02 AF 7C");
    QTest::newRow("start") << int(fcStart) << Hex("AE 02 AC 7C");
    QTest::newRow("stop") << int(fcStop) << Hex("AF 02 AD 7C");
    QTest::newRow("read") << int(fcReadParameters) << Hex("CA 02 C8 7C");
    QTest::newRow("store flash") << int(fcStoreFlash) << Hex("CB 02 C9 7C");
    QTest::newRow("reset") << int(fcResetParameters) << Hex("CC 02 CE 7C");
    QTest::newRow("measure") << int(fcMeasure) << Hex("EE 02 EC 7C");
}

void TestCodec::commandFrames()
{
    QFETCH(int, code);
    QFETCH(QByteArray, frame);
    const TCommandFrame f = MakeCommandFrame(std::uint8_t(code));
    QCOMPARE(Bytes(f.data(), f.size()), frame);
}

void TestCodec::parameterFrameExample()
{
    TParameterFrame f{};
    // The mode argument 2 comes out as the byte 03 at index 29, both here and in the all-zero
    // frame below.
    EncodeParameterFrame(f.data(), kExample, 2);
    QCOMPARE(Bytes(f.data(), f.size()).toHex(' ').toUpper(), QByteArray(kExampleFrame));

    // With every value zero, the check reduces to AB XOR 03, which is A8, so any stray word byte
    // would change it.
    TParameterValues zeros{};
    EncodeParameterFrame(f.data(), zeros, 2);
    QCOMPARE(f[0], std::uint8_t(0xAB));
    for (int i = 1; i <= 28; ++i)
        QCOMPARE(f[i], std::uint8_t(0));
    QCOMPARE(f[29], std::uint8_t(3));
    QCOMPARE(f[30], std::uint8_t(0xA8));
    QCOMPARE(f[31], std::uint8_t(0x7C));
}

void TestCodec::parameterWords_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("word");
    // Only the low 16 bits are kept: 70000 is 0x11170, so the word is 11 70, and -1 and 65535 both
    // give FF FF.
    QTest::newRow("70000 cut to 16 bits") << 70000 << Hex("11 70");
    QTest::newRow("-100") << -100 << Hex("FF 9C");
    QTest::newRow("-1") << -1 << Hex("FF FF");
    QTest::newRow("65535") << 65535 << Hex("FF FF");
    QTest::newRow("-32768") << -32768 << Hex("80 00");
    QTest::newRow("40000") << 40000 << Hex("9C 40");
}

void TestCodec::parameterWords()
{
    QFETCH(int, value);
    QFETCH(QByteArray, word);
    // The first field, PwmDownIndex and the last field must all show the same truncation, even
    // though decoding treats them differently.
    for (std::size_t field : {std::size_t(0), PwmDownIndex, ParameterCount - 1}) {
        TParameterValues v{};
        v[field] = value;
        TParameterFrame f{};
        EncodeParameterFrame(f.data(), v, 0);
        // Field i sits at bytes 1 + 2i and 2 + 2i, and byte 30 is the XOR of bytes 0 to 29.
        QCOMPARE(Bytes(f.data() + 1 + 2 * field, 2), word);
        QCOMPARE(f[30], XorCheck(f.data(), 30));
    }
}

void TestCodec::dumpExample()
{
    // kExampleDump lacks the end byte, so 7C is appended to make the full 32-byte dump.
    const QByteArray dump = Hex(kExampleDump) + char(0x7C);
    const auto d = DecodeParameterDump(U8(dump));
    QVERIFY(d.has_value());
    QCOMPARE(d->values, kExample);
    QCOMPARE(int(d->mode), 3);
}

void TestCodec::dumpWords_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<int>("value");
    // Decoding is signed only at PwmDownIndex: FF 9C reads as -100 there but as 65436 in field 0,
    // and 80 00 reads as 32768 in field 13.
    QTest::newRow("PwmDown FF 9C") << int(PwmDownIndex) << Hex("FF 9C") << -100;
    QTest::newRow("PwmDown 80 00") << int(PwmDownIndex) << Hex("80 00") << -32768;
    QTest::newRow("HighLimit FF 9C") << 0 << Hex("FF 9C") << 65436;
    QTest::newRow("HighLimit FF FF") << 0 << Hex("FF FF") << 65535;
    QTest::newRow("CurrLimit 80 00") << 13 << Hex("80 00") << 32768;
}

void TestCodec::dumpWords()
{
    QFETCH(int, field);
    QFETCH(QByteArray, word);
    QFETCH(int, value);
    // The dump starts with CA at byte 0, then one word is placed and the check is recomputed over
    // bytes 0 to 29, so the decoded field depends only on the word under test.
    QByteArray dump(32, '\0');
    dump[0] = char(fcReadParameters);
    dump[1 + 2 * field] = word[0];
    dump[2 + 2 * field] = word[1];
    dump[30] = char(XorCheck(U8(dump), 30));
    const auto d = DecodeParameterDump(U8(dump));
    QVERIFY(d.has_value());
    QCOMPARE(d->values[std::size_t(field)], value);
}

void TestCodec::dumpBadCheck()
{
    QByteArray dump = Hex(kExampleDump);
    // Flipping a single bit of the check byte must be enough for the dump to be rejected.
    dump[30] = char(dump[30] ^ 0x01);
    QVERIFY(!DecodeParameterDump(U8(dump)).has_value());
}

void TestCodec::measurementExample()
{
    // Distance 12 34 is 4660; the check 3B at byte 14 is the XOR of bytes 0 to 13, and this frame
    // has no end byte.
    const QByteArray m = Hex("EE 12 34 01 00 19 03 E8 00 00 00 00 00 00 3B");
    const auto d = DecodeMeasurement(U8(m));
    QVERIFY(d.has_value());
    QCOMPARE(int(d->distance), 4660);
    QCOMPARE(int(d->direction), 1);
    QCOMPARE(int(d->temperature), 25);
    QCOMPARE(int(d->current), 1000);
    const TMeasurementFrame again = EncodeMeasurement(*d);
    QCOMPARE(Bytes(again.data(), again.size()), m);
}

void TestCodec::measurementBadCheck()
{
    QByteArray m = Hex("EE 12 34 01 00 19 03 E8 00 00 00 00 00 00 3B");
    m[9] = char(0x01); // a byte the console does not show is still covered
    QVERIFY(!DecodeMeasurement(U8(m)).has_value());
}

void TestCodec::ackValidity_data()
{
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<bool>("valid");
    // Validity rests on the check alone, code XOR status: AC 01 passes with a failed status and AA
    // 03 with an unknown one, while AA 02 needs A8, not A9.
    QTest::newRow("AC 02 AE") << Hex("AC 02 AE") << true;
    QTest::newRow("AC 01 AD status failed, check good") << Hex("AC 01 AD") << true;
    QTest::newRow("AA 03 A9 odd status, check good") << Hex("AA 03 A9") << true;
    QTest::newRow("AA 02 A9 bad check") << Hex("AA 02 A9") << false;
    QTest::newRow("AE 01 AF") << Hex("AE 01 AF") << true;
}

void TestCodec::ackValidity()
{
    QFETCH(QByteArray, ack);
    QFETCH(bool, valid);
    QCOMPARE(IsAckValid(U8(ack)), valid);
}

void TestCodec::boardSideRoundTrip()
{
    TParameterFrame dump{};
    // Builds the dump from the board's side, so its first 31 bytes must equal kExampleDump and
    // byte 31 must be FrameEnd.
    EncodeParameterDump(dump.data(), kExample, 3);
    QCOMPARE(Bytes(dump.data(), 31).toHex(' ').toUpper(), QByteArray(kExampleDump));
    QCOMPARE(dump[31], FrameEnd);
    // An ack is code, status, check; ackFailed is written as 01, and CB XOR 01 gives CA.
    const TAckFrame ack = MakeAckFrame(fcStoreFlash, ackFailed);
    QCOMPARE(Bytes(ack.data(), ack.size()), Hex("CB 01 CA"));
}

QTEST_APPLESS_MAIN(TestCodec)
#include "tst_codec.moc"
