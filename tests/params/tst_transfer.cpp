// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter frame built from the panel texts, the dump taken into the
// panel, and the checks that keep a bad panel from being stored or sent.
// The port stays closed here: a write to it would throw, so a handler that
// returns quietly has sent nothing.
#include "advspinedit.h"
#include "bytes.h"
#include "comport.h"
#include "radiogroup.h"
#include "promptwiring.h"
#include "recordingprompt.h"
#include "setpanel.h"
#include "settingsstore.h"
#include "temphive.h"
#include "transfer.h"

#include <QtTest>

#include <memory>

namespace {

// Drives TParameterTransfer with a closed port and a temporary settings store.
// SaveAndBuildParameterFrame stores the panel texts and builds a 32-byte frame: code AB, fourteen
// big-endian 16-bit words, a mode byte, a check over bytes 0-29, then 7C. HandleParameterDump
// takes a dump back into the panel, and HandleWriteRequestAck with an accepting reply shows what
// the operator sees when a field, the mode or the store is bad. Each test gets a fresh store,
// prompt recorder, panel, port and transfer from init(), and cleanup() releases them in reverse.
// WorkedTexts is the panel that encodes to the worked example frame.
const QStringList WorkedTexts = {"5000", "1000", "200", "100", "300", "150", "300",
                                 "150",  "10",   "2",   "1",   "900", "-100", "2000"};

QStringList Zeros()
{
    // pfCount zero texts, one per field, so each zero-based row changes only the word it is about.
    return QStringList(pfCount, "0");
}

// Sets each field's text by position, so texts must hold at least pfCount entries, then the mode
// index; -1 leaves no mode selected, which the no-mode and dump tests rely on.
void Fill(TSetPanel& panel, const QStringList& texts, int mode)
{
    for (std::size_t i = 0; i < pfCount; ++i)
        panel.Field(TParamField(i)).SetText(texts[qsizetype(i)]);
    panel.Mode().SetItemIndex(mode);
}

// Every parameter value in the store, in the store's order.
QStringList Stored()
{
    QStringList out;
    for (const TParamFieldInfo& f : ParamFields())
        out << TTempHive::Value("Tarmisk", f.storeName);
    // The mode is stored last, as its item index (0 for Single), not as the mode byte sent in the
    // frame.
    out << TTempHive::Value("Tarmisk", "Mode");
    return out;
}

} // namespace

// Each slot runs between init() and cleanup(). messages_ gathers the reports the transfer passes
// through PromptReports, kept apart from the message and error boxes that Rec() records.
class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void frameFromTexts_data();
    void frameFromTexts();
    void storesTheTextsAsTyped();
    void frameBufferIsReused();
    void dumpToPanel_data();
    void dumpToPanel();
    void dumpMode_data();
    void dumpMode();
    void badDumpChangesNothing();
    void dumpWritesNothingToTheStore();
    void badFieldStoresAndSendsNothing_data();
    void badFieldStoresAndSendsNothing();
    void noModeStoresAndSendsNothing();
    void storeFailureSendsNothing();

private:
    TRecordingPrompt& Rec() { return **prompt_; }

    std::unique_ptr<TTempHive> hive_;
    std::unique_ptr<TPromptGuard> prompt_;
    TKeyFailuresToPrompt keyFailures_;
    std::unique_ptr<TSetPanel> panel_;
    std::unique_ptr<TComPort> port_;
    std::unique_ptr<TParameterTransfer> transfer_;
    QStringList messages_;
};

void TestTransfer::init()
{
    hive_ = std::make_unique<TTempHive>();
    QVERIFY(hive_->IsValid());
    prompt_ = std::make_unique<TPromptGuard>();
    panel_ = std::make_unique<TSetPanel>();
    port_ = std::make_unique<TComPort>();
    messages_.clear();
    // Reports from the transfer land in messages_, so a test that expects nothing shown checks
    // both messages_ and the recorded boxes.
    transfer_ = std::make_unique<TParameterTransfer>(*panel_, *port_, PromptReports([this](const QString& t) { messages_ << t; }));
}

void TestTransfer::cleanup()
{
    // The transfer was built over the panel and port, so it is released before them; the rest go
    // in reverse order of init().
    transfer_.reset();
    port_.reset();
    panel_.reset();
    prompt_.reset();
    hive_.reset();
}

void TestTransfer::frameFromTexts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("mode");
    // Word n of the frame sits at bytes 1+2n and 2+2n, so the byte index picks the field under
    // test.
    QTest::addColumn<int>("at");            // first frame byte compared
    QTest::addColumn<QByteArray>("bytes");  // expected from there on
    QTest::addColumn<QString>("pwmDownStored");

    // Mode index 2 gives mode byte 03; with 28 zero bytes the check is AB ^ 03 = A8.
    QTest::newRow("all zero, Oscillation")
        << Zeros() << 2 << 0 << Hex("AB 00000000000000000000000000000000000000000000000000000000 03 A8 7C") << "0";
    QStringList t = Zeros();
    t[pfTidle] = "70000";
    // 70000 is 0x11170; its low 16 bits, 11 70, land at bytes 5-6, the third word.
    QTest::newRow("T idle 70000 is cut to 16 bits") << t << 2 << 5 << Hex("11 70") << "0";
    t = Zeros();
    t[pfPwmDown] = "40000";
    // 40000 is 0x9C40; the PWM down store holds that word read as signed, 40000 - 65536 = -25536.
    QTest::newRow("PWM down 40000") << t << 2 << 25 << Hex("9C 40") << "-25536";
    t = Zeros();
    t[pfPwmDown] = "-100";
    QTest::newRow("PWM down -100") << t << 2 << 25 << Hex("FF 9C") << "-100";
    t = Zeros();
    t[pfHighLimit] = "-1";
    // High distance is the first word, bytes 1-2, so -1 appears there as FF FF.
    QTest::newRow("a negative limit goes out as two's complement") << t << 2 << 1 << Hex("FF FF") << "0";
    t = Zeros();
    t[pfPidP] = "$1F";
    t[pfPidI] = "  0x10";
    // '$1F' and '  0x10' both read as hexadecimal, leading spaces allowed, giving words 001F and
    // 0010 at bytes 17-20.
    QTest::newRow("hexadecimal texts") << t << 2 << 17 << Hex("00 1F 00 10") << "0";
    // Byte 29 is the mode index plus one.
    QTest::newRow("Single sends mode byte 1") << Zeros() << 0 << 29 << Hex("01") << "0";
    QTest::newRow("Repeat sends mode byte 2") << Zeros() << 1 << 29 << Hex("02") << "0";
    // 5000 = 0x1388, 1000 = 0x03E8 and so on down to -100 = FF 9C and 2000 = 07 D0, then mode 03
    // and check 4E.
    QTest::newRow("the worked example")
        << WorkedTexts << 2 << 0
        << Hex("AB 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 4E 7C")
        << "-100";
}

void TestTransfer::frameFromTexts()
{
    QFETCH(QStringList, texts);
    QFETCH(int, mode);
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pwmDownStored);
    Fill(*panel_, texts, mode);
    transfer_->SaveAndBuildParameterFrame();
    const QByteArray frame = Bytes(transfer_->Frame());
    // Only the bytes from at on are compared, so each row pins its own word; the check and end
    // bytes are tested for every row below.
    QCOMPARE(frame.mid(at, bytes.size()).toHex(' '), bytes.toHex(' '));
    QCOMPARE(quint8(frame[30]), XorCheck(transfer_->Frame().data(), 30));
    QCOMPARE(quint8(frame[31]), quint8(0x7C));
    QCOMPARE(TTempHive::Value("Tarmisk", "PWM down"), pwmDownStored);
    // The field goes on showing what was typed.
    QCOMPARE(panel_->Field(pfPwmDown).Text(), texts[pfPwmDown]);
    // A good panel raises no prompt box.
    QVERIFY(Rec().boxes.isEmpty());
}

void TestTransfer::storesTheTextsAsTyped()
{
    // Texts the frame cuts or parses are stored unchanged: 70000 stays 70000, $1F stays $1F and '
    // 2000' keeps its space; only PWM down is stored as its signed 16-bit value.
    QStringList t = WorkedTexts;
    t[pfTidle] = "70000";
    t[pfPidP] = "$1F";
    t[pfCurrLimit] = " 2000";
    t[pfPwmDown] = "40000";
    Fill(*panel_, t, 0);
    // A key outside the parameters must survive the save.
    WriteSetting("Tarmisk", "First", "First time ok");
    transfer_->SaveAndBuildParameterFrame();
    QStringList expected = t;
    expected[pfPwmDown] = "-25536";
    expected << "0";
    QCOMPARE(Stored(), expected);
    QCOMPARE(TTempHive::Value("Tarmisk", "First"), "First time ok"); // untouched
}

void TestTransfer::frameBufferIsReused()
{
    // Taken before any build: Frame() keeps handing out this buffer, and the second build must
    // overwrite the whole first frame, down to mode byte 01 and check AB ^ 01 = AA.
    const std::uint8_t* buffer = transfer_->Frame().data();
    Fill(*panel_, WorkedTexts, 2);
    transfer_->SaveAndBuildParameterFrame();
    Fill(*panel_, Zeros(), 0);
    transfer_->SaveAndBuildParameterFrame();
    QCOMPARE(transfer_->Frame().data(), buffer);
    QCOMPARE(Bytes(transfer_->Frame()).toHex(' '),
             Hex("AB 00000000000000000000000000000000000000000000000000000000 01 AA 7C").toHex(' '));
}

void TestTransfer::dumpToPanel_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("word"); // the 16-bit word at the field's bytes
    QTest::addColumn<QString>("text");
    // The same word FF9C shows as -100 in PWM down, which is read as signed, and as 65436 in the
    // fields read as unsigned.
    QTest::newRow("FF 9C in PWM down") << int(pfPwmDown) << 0xFF9C << "-100";
    QTest::newRow("FF 9C in High distance") << int(pfHighLimit) << 0xFF9C << "65436";
    QTest::newRow("FF 9C in Current Limit") << int(pfCurrLimit) << 0xFF9C << "65436";
    // 0x8000 and 0x7FFF are the signed ends, -32768 and 32767.
    QTest::newRow("80 00 in PWM down") << int(pfPwmDown) << 0x8000 << "-32768";
    QTest::newRow("7F FF in PWM down") << int(pfPwmDown) << 0x7FFF << "32767";
    QTest::newRow("FF FF in High distance") << int(pfHighLimit) << 0xFFFF << "65535";
    QTest::newRow("FF FF in T idle") << int(pfTidle) << 0xFFFF << "65535";
}

void TestTransfer::dumpToPanel()
{
    QFETCH(int, field);
    QFETCH(int, word);
    QFETCH(QString, text);
    TParameterValues values{};
    values[std::size_t(field)] = word;
    TParameterFrame dump{};
    EncodeParameterDump(dump.data(), values, 1);
    // Every field starts as x with no mode selected, so a field the dump skipped would still show
    // x.
    Fill(*panel_, QStringList(pfCount, "x"), -1);
    transfer_->HandleParameterDump(dump.data());
    for (std::size_t i = 0; i < pfCount; ++i)
        QCOMPARE(panel_->Field(TParamField(i)).Text(), int(i) == field ? text : QString("0"));
}

void TestTransfer::dumpMode_data()
{
    QTest::addColumn<int>("modeByte");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("1 is Single") << 1 << 2 << 0;
    QTest::newRow("2 is Repeat") << 2 << 0 << 1;
    QTest::newRow("3 is Oscillation") << 3 << 0 << 2;
    QTest::newRow("3 selects even from nothing") << 3 << -1 << 2;
    // Mode bytes other than 1, 2 and 3 change no selection, whether one was made or not.
    QTest::newRow("0 leaves the selection") << 0 << 1 << 1;
    QTest::newRow("4 leaves the selection") << 4 << 1 << 1;
    QTest::newRow("255 leaves nothing selected") << 255 << -1 << -1;
}

void TestTransfer::dumpMode()
{
    QFETCH(int, modeByte);
    QFETCH(int, before);
    QFETCH(int, after);
    TParameterFrame dump{};
    EncodeParameterDump(dump.data(), TParameterValues{}, std::uint8_t(modeByte));
    panel_->Mode().SetItemIndex(before);
    transfer_->HandleParameterDump(dump.data());
    QCOMPARE(panel_->Mode().ItemIndex(), after);
    QCOMPARE(panel_->Field(pfHighLimit).Text(), "0"); // the values are taken all the same
}

void TestTransfer::badDumpChangesNothing()
{
    // The worked dump: the worked frame's words under code CA, with check 2F. The first half shows
    // a good dump is taken whole, words and mode.
    QByteArray dump = Hex("CA 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 2F 7C");
    Fill(*panel_, Zeros(), 0);
    transfer_->HandleParameterDump(reinterpret_cast<const std::uint8_t*>(dump.constData()));
    for (std::size_t i = 0; i < pfCount; ++i)
        QCOMPARE(panel_->Field(TParamField(i)).Text(), WorkedTexts[qsizetype(i)]);
    QCOMPARE(panel_->Mode().ItemIndex(), 2);

    Fill(*panel_, Zeros(), 0);
    // Flipping one bit of the check makes the dump bad; fields and mode stay as filled, and no
    // message or box appears.
    dump[30] = char(dump[30] ^ 0x01);
    transfer_->HandleParameterDump(reinterpret_cast<const std::uint8_t*>(dump.constData()));
    for (std::size_t i = 0; i < pfCount; ++i)
        QCOMPARE(panel_->Field(TParamField(i)).Text(), "0");
    QCOMPARE(panel_->Mode().ItemIndex(), 0);
    QVERIFY(messages_.isEmpty());
    QVERIFY(Rec().boxes.isEmpty());
}

void TestTransfer::dumpWritesNothingToTheStore()
{
    // A first save creates the store file whose text is kept for comparison.
    Fill(*panel_, Zeros(), 1);
    transfer_->SaveAndBuildParameterFrame();
    const QByteArray before = TTempHive::FileText(TTempHive::UserFile());
    TParameterFrame dump{};
    TParameterValues values{};
    // Every word 7 and mode byte 3, so the panel visibly changes while the store file must not.
    values.fill(7);
    EncodeParameterDump(dump.data(), values, 3);
    transfer_->HandleParameterDump(dump.data());
    QCOMPARE(panel_->Field(pfTup).Text(), "7");
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), before);
}

void TestTransfer::badFieldStoresAndSendsNothing_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("message");
    // Empty text, decimals, exponents, values past 32 bits and letters are refused, while 70000 is
    // taken and cut; the message names the field by its panel label.
    QTest::newRow("empty High distance") << int(pfHighLimit) << "" << false << "High distance: '' is not a valid integer value.";
    QTest::newRow("empty PWM down") << int(pfPwmDown) << "" << false << "PWM down: '' is not a valid integer value.";
    QTest::newRow("pasted 1.5 in Low distance") << int(pfLowLimit) << "1.5" << true << "Low distance: '1.5' is not a valid integer value.";
    QTest::newRow("pasted 2e3 in T down") << int(pfTdown) << "2e3" << true << "T down: '2e3' is not a valid integer value.";
    QTest::newRow("beyond 32 bits in Current Limit") << int(pfCurrLimit) << "4294967296" << false
                                                     << "Current  Limit: '4294967296' is not a valid integer value.";
    QTest::newRow("stored junk in PID - D") << int(pfPidD) << "abc" << false << "PID - D: 'abc' is not a valid integer value.";
}

void TestTransfer::badFieldStoresAndSendsNothing()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, pasted);
    QFETCH(QString, message);
    // What the store held before: the last good write.
    Fill(*panel_, WorkedTexts, 1);
    transfer_->SaveAndBuildParameterFrame();
    const QByteArray storeBefore = TTempHive::FileText(TTempHive::UserFile());
    const QByteArray frameBefore = Bytes(transfer_->Frame());

    // Now a bad panel: all zeros with mode 2, and one field spoiled.
    Fill(*panel_, Zeros(), 2);
    TAdvSpinEdit& f = panel_->Field(TParamField(field));
    // Pasted rows go through PasteText on an emptied field, so the editor must let such text in
    // before the transfer judges it.
    if (pasted) {
        f.SetText(QString());
        QVERIFY(f.PasteText(text));
    } else {
        f.SetText(text);
    }
    QCOMPARE(f.Text(), text);

    // Called directly the build throws; the ack handler below turns the same bad field into one
    // message box and returns quietly.
    QVERIFY_THROWS_EXCEPTION(EParameterError, transfer_->SaveAndBuildParameterFrame());
    // The board's go-ahead with a bad field: one message naming the field,
    // nothing stored, no frame built, nothing written (the closed port would throw).
    const std::uint8_t go[] = {0xAA, 0x02, 0xA8};
    transfer_->HandleWriteRequestAck(go);
    QCOMPARE(Rec().Texts(), (QStringList{message}));
    QCOMPARE(Rec().boxes[0].kind, TRecordingPrompt::Box::Message);
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), storeBefore);
    // The frame still holds the last good build.
    QCOMPARE(Bytes(transfer_->Frame()), frameBefore);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(f.Text(), text); // the field keeps its text for the operator to mend
}

void TestTransfer::noModeStoresAndSendsNothing()
{
    Fill(*panel_, WorkedTexts, -1);
    const std::uint8_t go[] = {0xAA, 0x02, 0xA8};
    // With no mode chosen the handler refuses before storing or building: no store file is created
    // and the frame keeps its initial 32 zero bytes.
    transfer_->HandleWriteRequestAck(go);
    QCOMPARE(Rec().Texts(), (QStringList{TParameterTransfer::NoModeText}));
    QVERIFY(TParameterTransfer::NoModeText.contains("Mode selection"));
    QVERIFY(!QFile::exists(TTempHive::UserFile()));
    QCOMPARE(Bytes(transfer_->Frame()), QByteArray(32, '\0'));
}

void TestTransfer::storeFailureSendsNothing()
{
    Fill(*panel_, WorkedTexts, 2);
    WriteSetting("Tarmisk", "First", "First time ok"); // the key exists; the value writes fail
    const QByteArray before = TTempHive::FileText(TTempHive::UserFile());
    const std::uint8_t go[] = {0xAA, 0x02, 0xA8};
    {
        // While in scope, TFileSizeLimit caps files at 8 bytes, so the first value write, High
        // distance's, fails; the handler shows one error box, leaves the file as it was and writes
        // no frame.
        TFileSizeLimit full(8);
        transfer_->HandleWriteRequestAck(go); // would throw if it tried the closed port
    }
    QCOMPARE(Rec().boxes.size(), 1);
    QCOMPARE(Rec().boxes[0].kind, TRecordingPrompt::Box::Error);
    QCOMPARE(Rec().boxes[0].text, "Could not write 'High distance limit' to " + TTempHive::UserFile() + ": File too large.");
    QCOMPARE(TTempHive::FileText(TTempHive::UserFile()), before);
    QVERIFY(messages_.isEmpty());
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
