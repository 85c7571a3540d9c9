// SPDX-License-Identifier: GPL-3.0-or-later
// The reply framer and the request ledger together, as pure logic: byte
// streams arriving at given times, with requests open or not, and the
// replies that must reach their handlers.
#include "bytes.h"
#include "codec.h"
#include "framer.h"
#include "ledger.h"

#include <QTest>

#include <random>
#include <vector>

namespace {

const QByteArray kAck = Hex("AC 02 AE");
const QByteArray kWriteAck = Hex("AA 02 A8");
const QByteArray kMeas = Hex("EE 12 34 01 00 19 03 E8 00 00 00 00 00 00 3B");
const QByteArray kMeas2 = Hex("EE 01 F4 01 00 25 03 E8 00 00 00 00 00 00 D4");
const QByteArray kDump =
    Hex("CA 13 88 03 E8 00 C8 00 64 01 2C 00 96 01 2C 00 96 00 0A 00 02 00 01 03 84 FF 9C 07 D0 03 2F");

// One step on the line: at `ms`, the console asks for a reply of `ask`
// (when non-zero), or `bytes` arrive.
struct TStep {
    std::int64_t ms;
    std::uint8_t ask;
    QByteArray bytes;
};
using TSteps = QList<TStep>;

TStep Ask(std::int64_t ms, std::uint8_t code)
{
    return {ms, code, {}};
}

TStep Rx(std::int64_t ms, const QByteArray& bytes)
{
    return {ms, 0, bytes};
}

// Plays the steps through a framer and a ledger as the dispatcher does:
// replies are routed whenever the line lets the framer decide, and a reply
// reaches its handler only when it answers an open request.
struct TLine {
    TReplyFramer framer;
    TRequestLedger ledger;
    QList<QByteArray> routed;
    int refused = 0;

    void Route(std::int64_t now)
    {
        TReply r;
        while (framer.Next(r, now)) {
            if (ledger.Answer(r.bytes[0], r.atMs))
                routed << Bytes(r.bytes);
            else
                ++refused;
        }
    }

    void Play(const TSteps& steps)
    {
        std::int64_t now = 0;
        for (const TStep& s : steps) {
            for (; now < s.ms; ++now)
                Route(now);
            if (s.ask)
                ledger.Asked(s.ask, s.ms);
            else
                framer.Feed(U8(s.bytes), std::size_t(s.bytes.size()), s.ms);
        }
        for (std::int64_t end = now + 1000; now <= end; ++now)
            Route(now);
    }
};

} // namespace

Q_DECLARE_METATYPE(TStep)

class TestFraming : public QObject {
    Q_OBJECT
private slots:
    void routing_data();
    void routing();
    void staleHalfDoesNotSwallowNextReply();
    void pureNoiseRoutesNothing();
    void burstIsBounded();
    void lineRateSetsGapAndDeadline();
    void replyCodeOfSentFrames_data();
    void replyCodeOfSentFrames();
};

void TestFraming::routing_data()
{
    QTest::addColumn<TSteps>("steps");
    QTest::addColumn<QList<QByteArray>>("routed");
    using L = QList<QByteArray>;

    // Replies to requests.
    QTest::newRow("ack answers its request") << TSteps{Ask(0, fcConnect), Rx(5, kAck)} << L{kAck};
    QTest::newRow("ack with terminator") << TSteps{Ask(0, fcConnect), Rx(5, kAck + char(0x7C))} << L{kAck};
    QTest::newRow("dump with its byte 31")
        << TSteps{Ask(0, fcReadParameters), Rx(5, kDump + char(0x7C))} << L{kDump};
    QTest::newRow("one measurement per poll")
        << TSteps{Ask(0, fcMeasure), Rx(10, kMeas), Ask(200, fcMeasure), Rx(210, kMeas2)} << L{kMeas, kMeas2};

    // Replies nobody asked for.
    QTest::newRow("unsolicited write acknowledgement") << TSteps{Rx(5, kWriteAck)} << L{};
    QTest::newRow("write acknowledgement while a read is open")
        << TSteps{Ask(0, fcReadParameters), Rx(5, kWriteAck)} << L{};
    QTest::newRow("duplicated reply")
        << TSteps{Ask(0, fcWriteRequest), Rx(5, kWriteAck), Rx(60, kWriteAck), Rx(120, kWriteAck)} << L{kWriteAck};
    QTest::newRow("two measurements for one poll")
        << TSteps{Ask(0, fcMeasure), Rx(10, kMeas), Rx(100, kMeas2)} << L{kMeas};
    QTest::newRow("reply after its deadline") << TSteps{Ask(0, fcConnect), Rx(1100, kAck)} << L{};
    QTest::newRow("reply that came before its request") << TSteps{Rx(0, kAck), Ask(2, fcConnect)} << L{};
    QTest::newRow("expired poll is skipped, the open one answered")
        << TSteps{Ask(0, fcMeasure), Ask(900, fcMeasure), Rx(1100, kMeas), Rx(1300, kMeas2)} << L{kMeas};

    // Where replies begin.
    QTest::newRow("stray byte before a reply")
        << TSteps{Ask(0, fcMeasure), Rx(5, char(0xAD) + kMeas)} << L{kMeas};
    QTest::newRow("stray byte equal to the reply's code")
        << TSteps{Ask(0, fcMeasure), Rx(5, char(0xEE) + kMeas)} << L{kMeas};
    QTest::newRow("three stray bytes")
        << TSteps{Ask(0, fcMeasure), Rx(5, Hex("13 FF 7C") + kMeas)} << L{kMeas};
    QTest::newRow("stray bytes on the quiet line before a reply")
        << TSteps{Ask(0, fcMeasure), Rx(5, Hex("AD 05 A8 00 00 00")), Rx(50, kMeas)} << L{kMeas};
    QTest::newRow("four stray bytes glued to a reply are noise")
        << TSteps{Ask(0, fcMeasure), Rx(5, Hex("01 02 03 04") + kMeas)} << L{};
    QTest::newRow("a reply inside noise is not looked for")
        << TSteps{Ask(0, fcDisconnect), Rx(5, Hex("AC 05 AD 77 12 AD 02 AF"))} << L{};
    QTest::newRow("bad check") << TSteps{Ask(0, fcConnect), Rx(5, Hex("AC 02 AF"))} << L{};
    QTest::newRow("short tail after a reply is ignored")
        << TSteps{Ask(0, fcConnect), Rx(5, kAck + Hex("0D 0A"))} << L{kAck};
    QTest::newRow("long tail after a reply is noise")
        << TSteps{Ask(0, fcConnect), Rx(5, kAck + QByteArray(12, char(0x55)))} << L{};

    // Replies in pieces, and several at once.
    QTest::newRow("reply split across reads")
        << TSteps{Ask(0, fcReadParameters), Rx(5, kDump.left(20)), Rx(7, kDump.mid(20) + char(0x7C))} << L{kDump};
    QTest::newRow("reply split across a quiet gap")
        << TSteps{Ask(0, fcReadParameters), Rx(5, kDump.left(3)), Rx(35, kDump.mid(3, 10)), Rx(60, kDump.mid(13))}
        << L{kDump};
    QTest::newRow("stray byte, then a reply split")
        << TSteps{Ask(0, fcMeasure), Rx(5, Hex("CA") + kMeas.left(4)), Rx(30, kMeas.mid(4))} << L{kMeas};
    QTest::newRow("byte by byte")
        << TSteps{Ask(0, fcMeasure), Rx(5, kMeas.left(1)), Rx(6, kMeas.mid(1, 5)), Rx(7, kMeas.mid(6, 8)),
                  Rx(8, kMeas.mid(14))}
        << L{kMeas};
    QTest::newRow("two replies in one read")
        << TSteps{Ask(0, fcConnect), Ask(1, fcMeasure), Rx(5, kAck + kMeas)} << L{kAck, kMeas};
    QTest::newRow("measurement and ack with terminators")
        << TSteps{Ask(0, fcMeasure), Ask(1, fcWriteRequest), Rx(5, kMeas + char(0x7C) + kWriteAck + char(0x7C))}
        << L{kMeas, kWriteAck};
    QTest::newRow("solicited and unsolicited in one read")
        << TSteps{Ask(0, fcMeasure), Rx(5, kWriteAck + kMeas)} << L{kMeas};
}

void TestFraming::routing()
{
    QFETCH(TSteps, steps);
    QFETCH(QList<QByteArray>, routed);
    TLine line;
    line.Play(steps);
    QCOMPARE(line.routed, routed);
}

void TestFraming::staleHalfDoesNotSwallowNextReply()
{
    // Half an acknowledgement, then silence: it is dropped once stale, and
    // the next reply stands on its own.
    TLine line;
    line.Play({Ask(0, fcConnect), Ask(0, fcDisconnect), Rx(5, Hex("AC 02")), Rx(300, Hex("AD 02 AF"))});
    QCOMPARE(line.routed, QList<QByteArray>{Hex("AD 02 AF")});
    QCOMPARE(line.framer.Pending(), std::size_t(0));
    QVERIFY(line.framer.Stats().noiseBytes >= 2);
}

void TestFraming::pureNoiseRoutesNothing()
{
    // Ten simulated minutes of random bytes at 9600 baud (one byte a
    // millisecond, in runs broken by quiet gaps as a loaded machine makes
    // them), while the poll asks for a measurement every 200 ms and a
    // write, a read and a connect are open now and then.
    std::mt19937 rng(20261212);
    TReplyFramer framer;
    TRequestLedger ledger;
    int routed = 0;
    std::int64_t now = 0;
    std::int64_t nextPoll = 0;
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> run(1, 120);
    std::uniform_int_distribution<int> gap(0, 12);
    const std::uint8_t asked[] = {fcWriteRequest, fcReadParameters, fcConnect, fcDisconnect, fcStart};
    TReply r;
    while (now < 10 * 60 * 1000) {
        const int n = run(rng);
        for (int i = 0; i < n; ++i, ++now) {
            if (now >= nextPoll) {
                ledger.Asked(fcMeasure, now);
                if (nextPoll % 5000 == 0)
                    ledger.Asked(asked[(nextPoll / 5000) % 5], now);
                nextPoll += 200;
            }
            const std::uint8_t b = std::uint8_t(byte(rng));
            framer.Feed(&b, 1, now);
            while (framer.Next(r, now))
                routed += ledger.Answer(r.bytes[0], r.atMs);
        }
        now += gap(rng);
    }
    QCOMPARE(routed, 0);
    QVERIFY(framer.Stats().noiseBytes > 500000);
}

void TestFraming::burstIsBounded()
{
    TReplyFramer f;
    const QByteArray junk(3 * int(TReplyFramer::MaxBurst), char(fcReadParameters));
    f.Feed(U8(junk), std::size_t(junk.size()), 0);
    QVERIFY(f.Pending() <= TReplyFramer::MaxBurst);
    // Noise goes on until the line is quiet: a good reply glued to it is lost,
    // one after a gap is read.
    f.Feed(U8(kAck), std::size_t(kAck.size()), 1);
    TReply r;
    QVERIFY(!f.Next(r, 3));
    f.Feed(U8(kAck), std::size_t(kAck.size()), 20);
    QVERIFY(f.Next(r, 30));
    QCOMPARE(Bytes(r.bytes), kAck);
    QCOMPARE(r.atMs, std::int64_t(20));
}

void TestFraming::lineRateSetsGapAndDeadline()
{
    TReplyFramer f;
    TRequestLedger l;
    f.SetLineRate(9600);
    l.SetLineRate(9600);
    QCOMPARE(f.GapMs(), std::int64_t(4));         // 3.5 characters: 3.65 ms
    QCOMPARE(f.StaleMs(), std::int64_t(100));
    QCOMPARE(l.DeadlineMs(), std::int64_t(1034)); // a dump takes 33.3 ms
    f.SetLineRate(300);
    l.SetLineRate(300);
    QCOMPARE(f.GapMs(), std::int64_t(117));
    QCOMPARE(f.StaleMs(), std::int64_t(1000));
    QCOMPARE(l.DeadlineMs(), std::int64_t(2067));
    f.SetLineRate(115200);
    QCOMPARE(f.GapMs(), TReplyFramer::MinGapMs);
}

void TestFraming::replyCodeOfSentFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("reply");
    QTest::newRow("write request") << Hex("AA 02 A8 7C") << int(fcWriteRequest);
    QTest::newRow("connect") << Hex("AC 02 AE 7C") << int(fcConnect);
    QTest::newRow("disconnect") << Hex("AD 02 AF 7C") << int(fcDisconnect);
    QTest::newRow("start") << Hex("AE 02 AC 7C") << int(fcStart);
    QTest::newRow("stop is never answered") << Hex("AF 02 AD 7C") << 0;
    QTest::newRow("read") << Hex("CA 02 C8 7C") << int(fcReadParameters);
    QTest::newRow("store") << Hex("CB 02 C9 7C") << int(fcStoreFlash);
    QTest::newRow("reset") << Hex("CC 02 CE 7C") << int(fcResetParameters);
    QTest::newRow("poll") << Hex("EE 02 EC 7C") << int(fcMeasure);
    QTest::newRow("parameter frame") << Hex("AB") + QByteArray(31, 0) << int(fcParameters);
    QTest::newRow("bad check") << Hex("AC 02 AF 7C") << 0;
    QTest::newRow("unknown code") << Hex("55 02 57 7C") << 0;
}

void TestFraming::replyCodeOfSentFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, reply);
    QCOMPARE(int(TRequestLedger::ReplyCodeOf(U8(frame), std::size_t(frame.size()))), reply);
}

QTEST_APPLESS_MAIN(TestFraming)
#include "tst_framing.moc"
