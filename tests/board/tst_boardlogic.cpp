// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated board's logic without its pseudo-terminal: cutting the
// console's commands, the motion of the bar, the flash outcomes, the faults
// of the line, the noise source, the repeat and unsolicited schedule, and
// the command line.
#include "board.h"
#include "boardtesthelpers.h"
#include "codec.h"
#include "cutter.h"
#include "flash.h"
#include "motion.h"
#include "noise.h"
#include "options.h"
#include "scheduler.h"
#include "shaper.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A flash in memory, for the board logic alone.
class TMemoryFlash : public TFlash {
public:
    // Returns whatever the test put in `stored`, so the board sees exactly the status seeded
    // before it was built (fsMissing, fsCorrupt) until a successful Save replaces it.
    TFlashLoad Load() override { return stored; }
    // On refusal it sets the message and returns false without touching `stored`, so a flash that
    // started missing or corrupt stays that way. On success it marks the contents fsOk and keeps
    // the dump, which the board's next Load then returns.
    bool Save(const TParameterDump& params, QString& error) override
    {
        if (failSave) {
            error = QStringLiteral("refused");
            return false;
        }
        stored.status = fsOk;
        stored.params = params;
        return true;
    }
    // The flash contents as Load reports them; boardFlashOutcomes sets its status before
    // constructing the board so the board's start-up read sees it.
    TFlashLoad stored;
    // When true, every Save fails; lets one row check the store and reset replies of a flash that
    // cannot be written.
    bool failSave = false;
};

} // namespace

// Registers the parameter array with Qt's meta-type system so it can travel inside a QVariant.
Q_DECLARE_METATYPE(TParameterValues)

class TestBoardLogic : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each slot as a test; a slot ending in _data fills the rows that its namesake
    // then runs once per row, reading the columns with QFETCH.
    void cutter_data();
    void cutter();
    void motionPhases_data();
    void motionPhases();
    void motionLimitsAndCurrent_data();
    void motionLimitsAndCurrent();
    void motionNewParametersAtNextPhase();
    void motionSameSeedSameRun();
    void motionLongGapDoesNotStall();
    void boardFlashOutcomes_data();
    void boardFlashOutcomes();
    void shaperPacesAtLineRate_data();
    void shaperPacesAtLineRate();
    void shaperSplitKeepsBytesInOrder();
    void shaperStrayByte_data();
    void shaperStrayByte();
    void noiseSourcePaces_data();
    void noiseSourcePaces();
    void noiseSourceBytes();
    void schedulerBeats_data();
    void schedulerBeats();
    void options_data();
    void options();
};

void TestBoardLogic::cutter_data()
{
    // Chunks as "time ms|hex"; the expected frames as "code" or "AB bad".
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("frames");

    // Hex text of a valid parameter frame with mode index 2, one byte per three characters ("xx
    // "), which lets the pieces below be cut by character count.
    const QString a = QString::fromLatin1(ParameterFrame(kSetA, 2).toHex(' '));
    // Flipping bit 4 of byte 5 leaves the frame's start and length intact but breaks its check, so
    // the cutter must still deliver it as AB with checkOk false rather than drop it.
    QByteArray bad = ParameterFrame(kSetA, 2);
    bad[5] = char(bad[5] ^ 0x10);
    // A lone AB followed by eight whole connect commands; the expected eight AC frames show that a
    // stray parameter-frame start does not swallow the bytes after it as frame body.
    QByteArray strayStart = Hex("AB");
    for (int i = 0; i < 8; ++i)
        strayStart += Command(fcConnect);

    // In every command row the frame is four bytes, code, 02, a third byte equal to code XOR 02
    // (AC^02 = AE), then 7C.
    QTest::newRow("whole command") << QStringList{"0|AC 02 AE 7C"} << QStringList{"AC"};
    QTest::newRow("command in pieces") << QStringList{"0|AC", "5|02 AE", "9|7C"} << QStringList{"AC"};
    QTest::newRow("commands glued") << QStringList{"0|AC 02 AE 7C EE 02 EC 7C CA 02 C8 7C"}
                                    << QStringList{"AC", "EE", "CA"};
    // The leading 00 FF 7C 12 7C match no frame and produce nothing; only the AF command after
    // them comes out.
    QTest::newRow("garbage before") << QStringList{"0|00 FF 7C 12 7C AF 02 AD 7C"} << QStringList{"AF"};
    // AC 03 breaks the pattern all commands here follow, and the cutter starts over at the next AC
    // instead of losing it.
    QTest::newRow("false start resyncs") << QStringList{"0|AC 03 AC 02 AE 7C"} << QStringList{"AC"};
    // CA 02 C8 never gets its 7C, yet the expected list still holds CA before EE, so the next
    // command's start is enough to close the earlier one.
    QTest::newRow("terminator missing") << QStringList{"0|CA 02 C8", "3|EE 02 EC 7C"} << QStringList{"CA", "EE"};
    // All nine command codes the console sends, split over two chunks, each recognised.
    QTest::newRow("every command") << QStringList{"0|AA 02 A8 7C AC 02 AE 7C AD 02 AF 7C AE 02 AC 7C AF 02 AD 7C",
                                                  "1|CA 02 C8 7C CB 02 C9 7C CC 02 CE 7C EE 02 EC 7C"}
                                   << QStringList{"AA", "AC", "AD", "AE", "AF", "CA", "CB", "CC", "EE"};
    // A parameter frame delivered whole; with checkOk true, cutter() also compares its bytes with
    // the original.
    QTest::newRow("parameter frame") << QStringList{"0|" + a} << QStringList{"AB"};
    // left(30) is the first 10 bytes, mid(30, 60) the next 20, mid(90) the rest, arriving 20 ms
    // apart, so the frame must be reassembled across chunks.
    QTest::newRow("parameter frame in pieces")
        << QStringList{"0|" + a.left(30), "20|" + a.mid(30, 60), "40|" + a.mid(90)} << QStringList{"AB"};
    QTest::newRow("parameter frame then command") << QStringList{"0|" + a + " EE 02 EC 7C"} << QStringList{"AB", "EE"};
    QTest::newRow("parameter frame bad check") << QStringList{"0|" + QString::fromLatin1(bad.toHex(' '))} << QStringList{"AB bad"};
    QTest::newRow("stray 171 is noise") << QStringList{"0|" + QString::fromLatin1(strayStart.toHex(' '))}
                                        << QStringList{"AC", "AC", "AC", "AC", "AC", "AC", "AC", "AC"};
    // The four bytes of a parameter frame's start sit unfinished for 250 ms and are thrown away,
    // so the AC arriving then is read as a command and not as more frame body.
    QTest::newRow("stale partial frame dropped") << QStringList{"0|AB 13 88 03", "250|AC 02 AE 7C"} << QStringList{"AC"};
    // After 250 ms the half command AC 02 is dropped, so AE 7C become garbage and only AD
    // survives.
    QTest::newRow("stale partial command dropped") << QStringList{"0|AC 02", "250|AE 7C AD 02 AF 7C"}
                                                   << QStringList{"AD"};
    // Gaps of 60 ms (120 ms in total) keep the partial command alive, while the 250 ms rows above
    // drop it; the cutter's staleness limit lies between the two.
    QTest::newRow("slow but not stale") << QStringList{"0|CC", "60|02", "120|CE 7C"} << QStringList{"CC"};
}

// Each chunk is fed at its own time in ms and drained at once; the final drain 1000 ms later gives
// any time-based dropping its chance. Pending must then be zero, so no byte is left buffered.
void TestBoardLogic::cutter()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, frames);
    TCommandCutter cut;
    QStringList got;
    std::int64_t now = 0;
    // Pulls frames until Next reports none, renders codes as upper-case hex to match the row
    // strings, and checks a good parameter frame byte for byte against the one that was fed.
    auto drain = [&](std::int64_t t) {
        TIncomingFrame f;
        while (cut.Next(f, t)) {
            QString s = QString::number(f.code, 16).toUpper();
            if (f.code == fcParameters && !f.checkOk)
                s += QStringLiteral(" bad");
            if (f.code == fcParameters && f.checkOk)
                QCOMPARE(Bytes(f.bytes.data(), f.bytes.size()), ParameterFrame(kSetA, 2));
            got << s;
        }
    };
    for (const QString& c : chunks) {
        const auto parts = c.split(QLatin1Char('|'));
        now = parts[0].toLongLong();
        const QByteArray bytes = Hex(parts[1].toLatin1().constData());
        cut.Feed(U8(bytes), std::size_t(bytes.size()), now);
        drain(now);
    }
    drain(now + 1000);
    QCOMPARE(got, frames);
    QCOMPARE(cut.Pending(), std::size_t(0));
}

// Worked example: at 300 ms the bar is 200 ms into the 400 ms climb from 1000 to 5000, so it is
// half way at 3000. The descent starts at 100 + 400 + 200 = 700 ms; at 850 it is 150 of 300 ms
// down, again at 3000.
void TestBoardLogic::motionPhases_data()
{
    // Settle 100, up 400, steady 200, down 300, steady 100, idle 500.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("atMs");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("direction");

    QTest::newRow("single settle") << 1 << 50 << int(mpSettle) << 1000.0 << 0;
    QTest::newRow("single half way up") << 1 << 300 << int(mpUp) << 3000.0 << 1;
    QTest::newRow("single at the top") << 1 << 500 << int(mpUpSteady) << 5000.0 << 0;
    QTest::newRow("single half way down") << 1 << 850 << int(mpDown) << 3000.0 << 2;
    QTest::newRow("single at the bottom") << 1 << 1050 << int(mpDownSteady) << 1000.0 << 0;
    QTest::newRow("single ends by itself") << 1 << 1200 << int(mpOff) << 1000.0 << 0;
    // Repeat mode: the run ends at 1100 ms and the bar idles at the bottom for 500 ms.
    QTest::newRow("repeat idle") << 2 << 1300 << int(mpIdle) << 1000.0 << 0;
    // The next cycle starts its climb at 1600 ms without a settle phase: at 1800 it is 200 of 400
    // ms up, so at 3000.
    QTest::newRow("repeat next cycle up") << 2 << 1800 << int(mpUp) << 3000.0 << 1;
    // Oscillation skips the steady phases: the top is reached at 500 ms and descent starts at
    // once, half way at 650.
    QTest::newRow("oscillation turns at the top") << 3 << 650 << int(mpDown) << 3000.0 << 2;
    // The bottom is reached at 800 ms and the climb restarts, half way at 1000.
    QTest::newRow("oscillation turns at the bottom") << 3 << 1000 << int(mpUp) << 3000.0 << 1;
    // A mode outside 1 to 3 behaves like single mode and is off by 1200 ms.
    QTest::newRow("unknown mode runs once") << 0 << 1200 << int(mpOff) << 1000.0 << 0;
}

// Builds a model with seed 1 from the set above, starts it at 0 ms and asks for its state at one
// moment. Position is allowed half a unit of slack, while phase and direction must match exactly.
void TestBoardLogic::motionPhases()
{
    QFETCH(int, mode);
    QFETCH(int, atMs);
    QFETCH(int, phase);
    QFETCH(double, position);
    QFETCH(int, direction);
    const TParameterValues v = {5000, 1000, 500, 100, 400, 200, 300, 100, 0, 0, 0, 0, 0, 1000};
    TMotionModel m(1, Dump(v, std::uint8_t(mode)), 0);
    m.Start(0);
    const TMotionModel::TState s = m.StateAt(atMs);
    QCOMPARE(int(s.phase), phase);
    QVERIFY2(qAbs(s.position - position) < 0.5, qPrintable(QString::number(s.position)));
    QCOMPARE(int(s.direction), direction);
    // Off means no current; a still bar in any other phase draws the holding current of 200 from
    // this set; a moving one draws more.
    if (phase == mpOff)
        QCOMPARE(s.current, 0.0);
    else if (direction == 0)
        QCOMPARE(s.current, 200.0); // holding current
    else
        QVERIFY(s.current > 200.0);
}

// Current limits from the demo value down to 3 and 0 and up to 65535, run in oscillation or repeat
// mode.
void TestBoardLogic::motionLimitsAndCurrent_data()
{
    QTest::addColumn<int>("currLimit");
    QTest::addColumn<int>("mode");
    QTest::newRow("demo limit oscillation") << 2000 << 3;
    QTest::newRow("demo limit repeat") << 2000 << 2;
    QTest::newRow("tiny limit") << 3 << 3;
    QTest::newRow("no current") << 0 << 3;
    QTest::newRow("top of the range") << 65535 << 3;
}

// Samples 120 s of motion every 7 ms from the factory set with only the current limit changed.
// Each sample must keep distance inside the low and high limits, current at or below the limit,
// direction 0 to 2, and temperature 55 to 90.
void TestBoardLogic::motionLimitsAndCurrent()
{
    QFETCH(int, currLimit);
    QFETCH(int, mode);
    TParameterValues v = FactoryParameters().values;
    v[piCurrLimit] = currLimit;
    TMotionModel m(42, Dump(v, std::uint8_t(mode)), 0);
    m.Start(0);
    int firstTemperature = -1;
    int lastTemperature = -1;
    int maxCurrent = 0;
    bool sawUp = false, sawDown = false;
    for (std::int64_t t = 0; t <= 120000; t += 7) {
        const TMeasurement s = m.Sample(t);
        QVERIFY2(s.distance >= v[piLowLimit] && s.distance <= v[piHighLimit], qPrintable(QString::number(s.distance)));
        QVERIFY2(s.current <= currLimit, qPrintable(QString::number(s.current)));
        QVERIFY(s.direction <= 2);
        QVERIFY(s.temperature >= 55 && s.temperature <= 90);
        sawUp |= s.direction == 1;
        sawDown |= s.direction == 2;
        maxCurrent = std::max<int>(maxCurrent, s.current);
        if (firstTemperature < 0)
            firstTemperature = s.temperature;
        lastTemperature = s.temperature;
    }
    QVERIFY(sawUp && sawDown);
    // The peak must come near the limit: for a limit of 3 that is int(2.55) = 2, and for 0 the
    // check holds trivially.
    QVERIFY(maxCurrent >= int(0.85 * currLimit));
    // Heating of more than 5 degrees over the run is only required with a limit of at least 1000;
    // small currents need not warm the coil noticeably.
    if (currLimit >= 1000)
        QVERIFY2(lastTemperature > firstTemperature + 5, qPrintable(QString::number(lastTemperature)));

    // STOP holds the bar and switches the coil off; the temperature falls back.
    m.Stop(120001);
    // The position at the moment of STOP; afterwards the bar may drift at most 1.5 from it, with
    // current at most min(2, limit), which is 0 for the no-current row.
    const TMotionModel::TState held = m.StateAt(120001);
    for (std::int64_t t = 120001; t < 400000; t += 1000) {
        const TMeasurement s = m.Sample(t);
        QVERIFY(qAbs(double(s.distance) - held.position) <= 1.5);
        QVERIFY(s.current <= std::min(2, currLimit));
        QCOMPARE(int(s.direction), 0);
    }
    // After about 280 s with the coil off the temperature is back at 55, the bottom of the range
    // checked above.
    QCOMPARE(int(m.Sample(400000).temperature), 55);
}

// Zero settle and steady times make oscillation a pure 400 ms climb from 1000 to 5000, so at 200
// ms the bar is at 3000. The high limit then changes to 9000 mid-climb. The climb under way still
// ends at 5000 at 400 ms, the descent reaches 1000 at 800, and the next climb, aimed at 9000, is
// half way at 1000 ms: 1000 + 8000 / 2 = 5000.
void TestBoardLogic::motionNewParametersAtNextPhase()
{
    const TParameterValues v = {5000, 1000, 0, 0, 400, 0, 400, 0, 0, 0, 0, 0, 0, 1000};
    TMotionModel m(1, Dump(v, ModeOscillation), 0);
    m.Start(0);
    QCOMPARE(m.StateAt(200).position, 3000.0);
    TParameterValues higher = v;
    higher[piHighLimit] = 9000;
    m.SetParameters(Dump(higher, ModeOscillation));
    // The move under way keeps its target; the next one up takes the new one.
    QCOMPARE(m.StateAt(400).position, 5000.0); // the top of the old move
    QCOMPARE(int(m.StateAt(600).direction), 2);
    QCOMPARE(m.StateAt(800).position, 1000.0);
    QCOMPARE(m.StateAt(1000).position, 5000.0); // half way from 1000 to 9000
}

// Two hundred samples 37 ms apart from 1000 ms, with START at the tenth and STOP at the
// hundred-and-fiftieth, encoded as measurement frames. Equal bytes for equal seeds show the model
// depends only on its seed and inputs; seed 8 must differ.
void TestBoardLogic::motionSameSeedSameRun()
{
    auto run = [](std::uint64_t seed) {
        TMotionModel m(seed, FactoryParameters(), 1000);
        QByteArray out;
        for (int i = 0; i < 200; ++i) {
            const std::int64_t t = 1000 + i * 37;
            if (i == 10)
                m.Start(t);
            if (i == 150)
                m.Stop(t);
            const TMeasurementFrame f = EncodeMeasurement(m.Sample(t));
            out += Bytes(f.data(), f.size());
        }
        return out;
    };
    QCOMPARE(run(7), run(7));
    QVERIFY(run(7) != run(8));
}

// Zero up and down times would give moves no duration, but the model still gives them a minimum
// length.
void TestBoardLogic::motionLongGapDoesNotStall()
{
    TParameterValues v = FactoryParameters().values;
    v[piTup] = 0; // moves still take their minimum time
    v[piTdown] = 0;
    TMotionModel m(1, Dump(v, ModeOscillation), 0);
    m.Start(0);
    QElapsedTimer clock;
    clock.start();
    // The cast comes first because 30 * 24 * 3600 * 1000 = 2 592 000 000 is larger than a 32-bit
    // int holds. StateAt must answer within a second of wall time, so it cannot step through a
    // month of phases one by one.
    const TMotionModel::TState s = m.StateAt(std::int64_t(30) * 24 * 3600 * 1000); // thirty days later
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(s.phase == mpUp || s.phase == mpDown);
    QVERIFY(s.position >= 2000 && s.position <= 20000);
}

// Each row: the flash status at start, whether saving fails, the replies to store and reset, and
// which parameters RAM holds after the reset.
void TestBoardLogic::boardFlashOutcomes_data()
{
    QTest::addColumn<int>("flashStatus");
    QTest::addColumn<bool>("failSave");
    QTest::addColumn<QByteArray>("storeReply");
    QTest::addColumn<QByteArray>("resetReply");
    QTest::addColumn<QString>("ramAfterReset"); // "stored", "factory", "kept"
    // The second byte of a reply is 02 on success and 01 on failure, with the third byte equal to
    // the code XOR the second.
    QTest::newRow("stores and resets") << int(fsMissing) << false << Hex("CB 02 C9") << Hex("CC 02 CE") << "stored";
    QTest::newRow("store fails, flash empty") << int(fsMissing) << true << Hex("CB 01 CA") << Hex("CC 02 CE")
                                              << "factory";
    // A corrupt flash that could not be rewritten answers the reset with failure and leaves RAM as
    // it was.
    QTest::newRow("store fails, flash unreadable") << int(fsCorrupt) << true << Hex("CB 01 CA") << Hex("CC 01 CD")
                                                   << "kept";
}

// The board starts with a missing or corrupt flash and so begins on the factory parameters. Then
// it loads set A, stores, loads set B and resets, and RAM must end as the row says.
void TestBoardLogic::boardFlashOutcomes()
{
    QFETCH(int, flashStatus);
    QFETCH(bool, failSave);
    QFETCH(QByteArray, storeReply);
    QFETCH(QByteArray, resetReply);
    QFETCH(QString, ramAfterReset);
    TMemoryFlash flash;
    flash.stored.status = TFlashStatus(flashStatus);
    flash.failSave = failSave;
    TBoard board(flash, 1, 0);
    QVERIFY(SameParameters(board.Ram(), FactoryParameters()));

    // Each frame goes through a fresh cutter at time 0 so only the board's handling is tested;
    // "none" stands for a frame the cutter did not yield.
    auto send = [&](const QByteArray& bytes) {
        TCommandCutter cut;
        cut.Feed(U8(bytes), std::size_t(bytes.size()), 0);
        TIncomingFrame f;
        if (!cut.Next(f, 0))
            return QByteArray("none");
        const TBoardReply r = board.Handle(f, 0);
        return Bytes(r.bytes.data(), r.bytes.size());
    };
    QCOMPARE(send(ParameterFrame(kSetA, 0)), Hex("AB 02 A9"));
    QCOMPARE(send(Command(fcStoreFlash)), storeReply);
    QCOMPARE(send(ParameterFrame(kSetB, 1)), Hex("AB 02 A9"));
    QCOMPARE(send(Command(fcResetParameters)), resetReply);
    // A frame sent with mode index 0 or 1 comes back in the dump as mode 1 or 2, which is why set
    // A is expected with 1 and set B with 2.
    const TParameterDump expected = ramAfterReset == QLatin1String("stored")    ? Dump(kSetA, 1)
                                    : ramAfterReset == QLatin1String("factory") ? FactoryParameters()
                                                                                : Dump(kSetB, 2);
    QVERIFY2(SameParameters(board.Ram(), expected), qPrintable(Describe(board.Ram().values)));
}

// A 32-byte dump at 10 bits a byte takes 320 / 9600 s = 33.33 ms at 9600 baud. Polling every 10 µs
// first sees it complete at 33.34 ms; 2400 and 115200 baud scale the same way.
void TestBoardLogic::shaperPacesAtLineRate_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<double>("dumpMs");
    QTest::newRow("9600") << 9600 << 33.34;
    QTest::newRow("2400") << 2400 << 133.34;
    QTest::newRow("115200") << 115200 << 2.78;
}

// The dump and a 3-byte acknowledgement are queued together. The loop takes bytes until the 32 of
// the dump are out and notes when; the rest is then drained at each due time, so the whole 35
// bytes end at dumpMs * 35 / 32.
void TestBoardLogic::shaperPacesAtLineRate()
{
    QFETCH(int, baud);
    QFETCH(double, dumpMs);
    TFaultOptions o;
    o.baudPace = true;
    o.baud = baud;
    TReplyShaper shaper(o, 1);
    std::vector<std::uint8_t> dump(ParameterFrameSize);
    EncodeParameterDump(dump.data(), kSetA, 3);
    shaper.Push(dump, 1000000);
    // Two replies never overlap on the line: the second waits for the first.
    shaper.Push({0xAC, 0x02, 0xAE}, 1000000);
    std::int64_t last = 0;
    std::size_t taken = 0;
    for (std::int64_t t = 1000000; taken < 32; t += 10) {
        taken += shaper.TakeDue(t).size();
        last = t;
    }
    QVERIFY2(qAbs(double(last - 1000000) / 1000.0 - dumpMs) < 0.05, qPrintable(QString::number(last)));
    // The comma runs both steps: jump to the next due time, then take what is due there, until the
    // shaper is empty.
    while (!shaper.Empty())
        last = shaper.NextDueUs(), shaper.TakeDue(last);
    QVERIFY(qAbs(double(last - 1000000) / 1000.0 - dumpMs * 35.0 / 32.0) < 0.05);
}

// Fifty replies alternating between dump and measurement sizes, filled with i * 7 + k so that any
// reordering would show. Each push must split into 2 to 4 pieces, and the concatenated output must
// equal the input exactly.
void TestBoardLogic::shaperSplitKeepsBytesInOrder()
{
    TFaultOptions o;
    o.split = true;
    TReplyShaper shaper(o, 3);
    QByteArray sent;
    for (int i = 0; i < 50; ++i) {
        std::vector<std::uint8_t> r(i % 2 ? ParameterFrameSize : MeasurementFrameSize);
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] = std::uint8_t(i * 7 + k);
        const auto shaped = shaper.Push(r, 0);
        QVERIFY(shaped.pieces >= 2 && shaped.pieces <= 4);
        sent += Bytes(r.data(), r.size());
    }
    QByteArray got;
    std::int64_t prev = 0;
    while (!shaper.Empty()) {
        const std::int64_t at = shaper.NextDueUs();
        QVERIFY(at >= prev);
        // Pieces due at the same moment have no gap; where time does pass between two takes, the
        // gap must lie between 2 and 30 ms.
        if (prev > 0 && at > prev) // a gap between pieces
            QVERIFY2(at - prev >= 2000 && at - prev <= 30000, qPrintable(QString::number(at - prev)));
        const auto bytes = shaper.TakeDue(at);
        got += Bytes(bytes.data(), bytes.size());
        prev = at;
    }
    QCOMPARE(got, sent);
}

void TestBoardLogic::shaperStrayByte_data()
{
    QTest::addColumn<int>("stray");
    QTest::addColumn<double>("chance");
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<double>("noise");
    QTest::addColumn<int>("replyCode");
    QTest::addColumn<int>("expected"); // of 200 replies, how many get the byte (-1: about half)
    // With no code list, every reply gets the stray byte.
    QTest::newRow("every reply") << 0xAD << 1.0 << QByteArray() << 0.0 << int(fcConnect) << 200;
    QTest::newRow("listed code") << 0xAD << 1.0 << Hex("EE CA") << 0.0 << int(fcMeasure) << 200;
    QTest::newRow("code not listed") << 0xAD << 1.0 << Hex("EE CA") << 0.0 << int(fcConnect) << 0;
    // Noise on every reply still leaves the stray byte in front of the noise bytes.
    QTest::newRow("ahead of noise bytes") << 0x5A << 1.0 << QByteArray() << 1.0 << int(fcConnect) << 200;
    QTest::newRow("chance 0") << 0xAD << 0.0 << QByteArray() << 0.0 << int(fcConnect) << 0;
    QTest::newRow("chance one half") << 0xAD << 0.5 << QByteArray() << 0.0 << int(fcConnect) << -1;
}

// Two hundred pushes a second apart, each taken at once. The bytes before the reply must number
// the noise bytes plus one for a stray. The reply part must differ from the original by exactly
// one bit when a byte was corrupted, and by none otherwise.
void TestBoardLogic::shaperStrayByte()
{
    QFETCH(int, stray);
    QFETCH(double, chance);
    QFETCH(QByteArray, codes);
    QFETCH(double, noise);
    QFETCH(int, replyCode);
    QFETCH(int, expected);
    TFaultOptions o;
    o.stray = stray;
    o.strayChance = chance;
    o.strayCodes.assign(U8(codes), U8(codes) + codes.size());
    o.noise = noise;
    o.corrupt = 0.5; // the stray byte stays clear of the reply's own bytes
    TReplyShaper shaper(o, 11);
    // A reply of the length its code has on the line, code first and 0x33 elsewhere, so a flipped
    // bit is easy to count.
    std::vector<std::uint8_t> reply(std::size_t(LineLength(std::uint8_t(replyCode))), 0x33);
    reply[0] = std::uint8_t(replyCode);
    int strays = 0;
    for (int i = 0; i < 200; ++i) {
        const auto shaped = shaper.Push(reply, std::int64_t(i) * 1000000);
        const auto bytes = shaper.TakeDue(std::int64_t(i) * 1000000);
        // Stray byte, then the noise bytes, then the reply, with no time between.
        const std::size_t before = bytes.size() - reply.size();
        QCOMPARE(before, std::size_t(shaped.noiseBytes + (shaped.stray ? 1 : 0)));
        QCOMPARE(BitDifference(Bytes(bytes.data() + before, reply.size()), Bytes(reply.data(), reply.size())),
                 shaped.flippedByte >= 0 ? 1 : 0);
        if (shaped.stray) {
            QCOMPARE(int(bytes[0]), stray);
            ++strays;
        }
        QVERIFY(noise == 0 || (shaped.noiseBytes >= 1 && shaped.noiseBytes <= 3));
    }
    if (expected >= 0)
        QCOMPARE(strays, expected);
    else
        QVERIFY2(strays >= 70 && strays <= 130, qPrintable(QString::number(strays)));
}

void TestBoardLogic::noiseSourcePaces_data()
{
    QTest::addColumn<double>("bytesPerS");
    QTest::addColumn<int>("lookEveryUs"); // how often the board asks what is due
    // 960 bytes a second is a 9600 baud line at 10 bits a byte.
    QTest::newRow("line at 9600, every ms") << 960.0 << 1000;
    QTest::newRow("line at 2400, every ms") << 240.0 << 1000;
    QTest::newRow("1000000 a second, every ms") << 1.0e6 << 1000;
    // Looks 7.3 ms apart must still add up to the same total, about 7 bytes each.
    QTest::newRow("line at 9600, looked at late") << 960.0 << 7300;
}

// Starts the source at 5 s and asks for what is due at each look over 2 s. The total must be
// within one byte of the rate times the time up to the last look, and no single look may take more
// than its share plus one: for 960/s every ms that is ceil(0.96) + 1 = 2.
void TestBoardLogic::noiseSourcePaces()
{
    QFETCH(double, bytesPerS);
    QFETCH(int, lookEveryUs);
    TNoiseSource source(1);
    source.Begin(5000000);
    std::size_t total = 0;
    std::size_t most = 0;
    std::int64_t t = 5000000;
    for (; t < 5000000 + 2000000; t += lookEveryUs) {
        const std::size_t n = source.Due(t, bytesPerS);
        total += n;
        most = std::max(most, n);
    }
    // Two seconds' worth, and each look takes no more than its own share.
    const double due = bytesPerS * double(t - lookEveryUs - 5000000) / 1.0e6;
    QVERIFY2(std::abs(double(total) - due) <= 1.0, qPrintable(QString::number(total)));
    QVERIFY2(double(most) <= std::ceil(bytesPerS * lookEveryUs / 1.0e6) + 1, qPrintable(QString::number(most)));
    // A long pause of the board is not made up for with a lump.
    QCOMPARE(source.Due(t + 60000000, bytesPerS), TNoiseSource::MaxChunk);
    QCOMPARE(source.Due(t + 60000000, bytesPerS), std::size_t(0));
}

void TestBoardLogic::noiseSourceBytes()
{
    // Draws 8192 bytes in pieces of a given size from a source with the given seed.
    auto draw = [](std::uint64_t seed, std::size_t piece) {
        TNoiseSource source(seed);
        std::vector<std::uint8_t> out;
        while (out.size() < 8192)
            source.Fill(std::min(piece, 8192 - out.size()), out);
        return Bytes(out.data(), out.size());
    };
    // The stream does not depend on how it is taken.
    const QByteArray a = draw(7, 8192);
    QCOMPARE(draw(7, 1), a);
    QCOMPARE(draw(7, 13), a);
    QVERIFY(draw(8, 8192) != a);
    // Uniform: every value turns up, none far more often than the others.
    std::array<int, 256> counts{};
    for (char c : a)
        ++counts[std::uint8_t(c)];
    QVERIFY(*std::min_element(counts.begin(), counts.end()) > 0);
    QVERIFY2(*std::max_element(counts.begin(), counts.end()) < 3 * 8192 / 256,
             qPrintable(QString::number(*std::max_element(counts.begin(), counts.end()))));
}

void TestBoardLogic::schedulerBeats_data()
{
    QTest::addColumn<QStringList>("args");    // the board's options
    QTest::addColumn<QStringList>("answers"); // "ms code": the board answered then
    QTest::addColumn<QList<int>>("looks");    // when the board looks; empty: every ms
    QTest::addColumn<int>("untilMs");
    // "ms r code@answer ms" for a repeat, "ms u code" for an unsolicited reply
    QTest::addColumn<QStringList>("expected");

    const QList<int> everyMs;
    // Answered at 0 and repeated every 10 ms for 50 ms gives five beats, at 10 to 50.
    QTest::newRow("repeat every 10 ms for 0.05 s")
        << QStringList{"--repeat", "AA", "--repeat-every", "10", "--repeat-for", "0.05"} << QStringList{"0 AA"}
        << everyMs << 100 << QStringList{"10 r AA@0", "20 r AA@0", "30 r AA@0", "40 r AA@0", "50 r AA@0"};
    // The answer at 25 replaces the first before its third beat at 30, and starts its own three
    // beats at 35, 45 and 55.
    QTest::newRow("a new answer takes over")
        << QStringList{"--repeat", "EE", "--repeat-every", "10", "--repeat-for", "0.03"}
        << QStringList{"0 EE", "25 EE"} << everyMs << 100
        << QStringList{"10 r EE@0", "20 r EE@0", "35 r EE@25", "45 r EE@25", "55 r EE@25"};
    QTest::newRow("other codes are not repeated")
        << QStringList{"--repeat", "AA"} << QStringList{"0 AC", "5 CA", "9 AB"} << everyMs << 100 << QStringList{};
    // The defaults repeat for 10 s. A look at 9999 after a long gap yields a single beat, not
    // every missed one, and nothing comes after 10000.
    QTest::newRow("defaults: every 10 ms for 10 s, late beats skipped")
        << QStringList{"--repeat", "AC"} << QStringList{"0 AC"} << QList<int>{5, 10, 9999, 10000, 10010, 20000}
        << 20000 << QStringList{"10 r AC@0", "9999 r AC@0", "10000 r AC@0"};
    // Unsolicited replies start at once, at 0, and every 20 ms thereafter, each beat in the order
    // the codes were given.
    QTest::newRow("unsolicited right away, in the order given")
        << QStringList{"--unsolicited", "AC,EE", "--unsolicited-every", "20"} << QStringList{} << everyMs << 45
        << QStringList{"0 u AC", "0 u EE", "20 u AC", "20 u EE", "40 u AC", "40 u EE"};
    // Beats at 10, 20 and 30 are missed; the look at 35 gives one, 36 none, and 40 the next
    // regular beat.
    QTest::newRow("a late look skips missed beats")
        << QStringList{"--unsolicited", "CB", "--unsolicited-every", "10"} << QStringList{}
        << QList<int>{0, 35, 36, 40} << 40 << QStringList{"0 u CB", "35 u CB", "40 u CB"};
    QTest::newRow("repeats and unsolicited interleave")
        << QStringList{"--repeat", "AA", "--repeat-every", "10", "--repeat-for", "0.02", "--unsolicited", "CB",
                       "--unsolicited-every", "15"}
        << QStringList{"2 AA"} << everyMs << 40
        << QStringList{"0 u CB", "12 r AA@2", "15 u CB", "22 r AA@2", "30 u CB"};
    // At the single look at 40, the repeat, due since 12, comes before the unsolicited reply, due
    // since 15.
    QTest::newRow("one late look, the earlier beat first")
        << QStringList{"--repeat", "AA", "--repeat-every", "10", "--repeat-for", "0.02", "--unsolicited", "CB",
                       "--unsolicited-every", "15"}
        << QStringList{"2 AA"} << QList<int>{0, 40} << 40 << QStringList{"0 u CB", "40 r AA@2", "40 u CB"};
}

// Parses the row's options with a program name first, as in argv, and starts the scheduler at 0.
// Each ms it feeds the answers given for that time, then takes what is due if the board looks
// then. Times go to the scheduler in µs.
void TestBoardLogic::schedulerBeats()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, answers);
    QFETCH(QList<int>, looks);
    QFETCH(int, untilMs);
    QFETCH(QStringList, expected);
    TBoardOptions o;
    QString message;
    QCOMPARE(int(ParseBoardOptions(QStringList{"tarmisk-board"} + args, o, message)), int(prRun));
    TReplyScheduler scheduler(o.schedule);
    scheduler.Start(0);
    QStringList got;
    for (int t = 0; t <= untilMs; ++t) {
        for (const QString& a : answers) {
            const QStringList fields = a.split(QLatin1Char(' '));
            // The answer carries its time, to tell the repeats apart.
            if (fields[0].toInt() == t)
                scheduler.Answered({std::uint8_t(fields[1].toUInt(nullptr, 16)), std::uint8_t(t)},
                                   std::int64_t(t) * 1000);
        }
        if (!looks.isEmpty() && !looks.contains(t))
            continue;
        for (const auto& due : scheduler.TakeDue(std::int64_t(t) * 1000)) {
            const QString code = QString::number(due.code, 16).toUpper();
            got << (due.repeat ? QStringLiteral("%1 r %2@%3").arg(t).arg(code).arg(due.bytes.at(1))
                               : QStringLiteral("%1 u %2").arg(t).arg(code));
        }
    }
    QCOMPARE(got, expected);
    // Only unsolicited replies go on for ever.
    QCOMPARE(scheduler.Idle(), o.schedule.unsolicited.empty());
    scheduler.Stop();
    QVERIFY(scheduler.Idle());
}

void TestBoardLogic::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("result");
    QTest::newRow("nothing") << QStringList{} << int(prRun);
    QTest::newRow("everything") << QStringList{"--link", "/tmp/x", "--flash", "/tmp/f", "--seed", "99", "--terminator",
                                               "--drop", "0.1", "--corrupt", "0.2", "--split", "--delay", "5",
                                               "--noise", "0.3", "--baud-pace", "--baud", "1200", "--hangup-after",
                                               "1.5", "--silent", "--verbose"}
                                << int(prRun);
    QTest::newRow("help") << QStringList{"--help"} << int(prHelp);
    QTest::newRow("probability above 1") << QStringList{"--drop", "1.5"} << int(prError);
    QTest::newRow("probability not a number") << QStringList{"--noise", "often"} << int(prError);
    QTest::newRow("negative delay") << QStringList{"--delay", "-1"} << int(prError);
    QTest::newRow("zero baud") << QStringList{"--baud", "0"} << int(prError);
    QTest::newRow("zero hangup") << QStringList{"--hangup-after", "0"} << int(prError);
    QTest::newRow("bad seed") << QStringList{"--seed", "x"} << int(prError);
    QTest::newRow("unknown option") << QStringList{"--fast"} << int(prError);
    QTest::newRow("stray argument") << QStringList{"board"} << int(prError);

    QTest::newRow("new faults") << QStringList{"--stray", "0xad", "--stray-chance", "0.25", "--stray-codes", "EE, ca",
                                               "--repeat", "AA", "--repeat-every", "20", "--repeat-for", "2.5",
                                               "--unsolicited", "AC,EE", "--unsolicited", "0xCB,AC",
                                               "--unsolicited-every", "100", "--sent-log", "/tmp/s",
                                               "--pure-noise", "1500.5"}
                                << int(prRun);
    QTest::newRow("pure noise at the line rate") << QStringList{"--pure-noise", "line"} << int(prRun);
    QTest::newRow("pure noise as fast as it goes") << QStringList{"--pure-noise", "max"} << int(prRun);
    QTest::newRow("pure noise at no rate") << QStringList{"--pure-noise", "0"} << int(prError);
    QTest::newRow("pure noise too fast") << QStringList{"--pure-noise", "5000000"} << int(prError);
    QTest::newRow("pure noise in words") << QStringList{"--pure-noise", "fast"} << int(prError);
    QTest::newRow("stray of two bytes") << QStringList{"--stray", "1AD"} << int(prError);
    QTest::newRow("stray not hex") << QStringList{"--stray", "0xZZ"} << int(prError);
    QTest::newRow("stray empty") << QStringList{"--stray", ""} << int(prError);
    QTest::newRow("stray chance above 1") << QStringList{"--stray", "AD", "--stray-chance", "1.5"} << int(prError);
    QTest::newRow("stray chance alone") << QStringList{"--stray-chance", "0.5"} << int(prError);
    QTest::newRow("stray codes alone") << QStringList{"--stray-codes", "EE"} << int(prError);
    QTest::newRow("stray codes with a command code") << QStringList{"--stray", "AD", "--stray-codes", "EE,AF"}
                                                     << int(prError);
    QTest::newRow("stray codes with a gap") << QStringList{"--stray", "AD", "--stray-codes", "EE,,CA"} << int(prError);
    QTest::newRow("repeat of STOP") << QStringList{"--repeat", "AF"} << int(prError);
    QTest::newRow("repeat of two codes") << QStringList{"--repeat", "AA", "--repeat", "AC"} << int(prError);
    QTest::newRow("repeat every 0 ms") << QStringList{"--repeat", "AA", "--repeat-every", "0"} << int(prError);
    QTest::newRow("repeat every minute and more") << QStringList{"--repeat", "AA", "--repeat-every", "60001"}
                                                  << int(prError);
    QTest::newRow("repeat for no time") << QStringList{"--repeat", "AA", "--repeat-for", "0"} << int(prError);
    QTest::newRow("repeat for alone") << QStringList{"--repeat-for", "1"} << int(prError);
    QTest::newRow("unsolicited unknown code") << QStringList{"--unsolicited", "AC,12"} << int(prError);
    QTest::newRow("unsolicited every 0 ms") << QStringList{"--unsolicited", "EE", "--unsolicited-every", "0"}
                                            << int(prError);
    QTest::newRow("unsolicited every alone") << QStringList{"--unsolicited-every", "100"} << int(prError);
    QTest::newRow("sent log without a path") << QStringList{"--sent-log", ""} << int(prError);
    QTest::newRow("sent measurements") << QStringList{"--sent-measurements", "/tmp/m", "--sent-log", "/tmp/s"}
                                       << int(prRun);
    QTest::newRow("sent measurements without a path") << QStringList{"--sent-measurements", ""} << int(prError);
}

// On error the parser must also explain why. For chosen tags the parsed values are checked field
// by field.
void TestBoardLogic::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, result);
    TBoardOptions o;
    QString message;
    QCOMPARE(int(ParseBoardOptions(QStringList{"tarmisk-board"} + args, o, message)), result);
    if (result == prError)
        QVERIFY(!message.isEmpty());
    if (QByteArray(QTest::currentDataTag()) == "nothing")
        QVERIFY(o.followLineRate);
    if (QByteArray(QTest::currentDataTag()) == "everything") {
        QCOMPARE(o.link, QStringLiteral("/tmp/x"));
        QCOMPARE(o.flash, QStringLiteral("/tmp/f"));
        QCOMPARE(o.seed, std::uint64_t(99));
        QVERIFY(o.faults.terminator && o.faults.split && o.faults.baudPace && o.silent && o.verbose);
        QCOMPARE(o.faults.drop, 0.1);
        QCOMPARE(o.faults.corrupt, 0.2);
        QCOMPARE(o.faults.noise, 0.3);
        QCOMPARE(o.faults.delayMs, 5);
        QCOMPARE(o.faults.baud, 1200);
        // Without options the pace follows the line rate; a fixed --baud turns that off.
        QVERIFY(!o.followLineRate); // --baud fixes the pace
        QCOMPARE(o.hangupAfterS, 1.5);
    }
    if (QByteArray(QTest::currentDataTag()) == "nothing") {
        QCOMPARE(int(o.pureNoise.rate), int(TPureNoiseOptions::nrOff));
        QCOMPARE(o.faults.stray, -1);
        QCOMPARE(o.schedule.repeatCode, -1);
        QVERIFY(o.schedule.unsolicited.empty());
        QVERIFY(o.sentLog.isEmpty());
    }
    if (QByteArray(QTest::currentDataTag()) == "new faults") {
        QCOMPARE(int(o.pureNoise.rate), int(TPureNoiseOptions::nrFixed));
        QCOMPARE(o.pureNoise.bytesPerS, 1500.5);
        QCOMPARE(o.faults.stray, 0xAD);
        QCOMPARE(o.faults.strayChance, 0.25);
        QCOMPARE(o.faults.strayCodes, (std::vector<std::uint8_t>{0xEE, 0xCA}));
        QCOMPARE(o.schedule.repeatCode, 0xAA);
        QCOMPARE(o.schedule.repeatEveryMs, 20);
        QCOMPARE(o.schedule.repeatForS, 2.5);
        // Each code once, in the order first given.
        QCOMPARE(o.schedule.unsolicited, (std::vector<std::uint8_t>{0xAC, 0xEE, 0xCB}));
        QCOMPARE(o.schedule.unsolicitedEveryMs, 100);
        QCOMPARE(o.sentLog, QStringLiteral("/tmp/s"));
    }
    if (QByteArray(QTest::currentDataTag()) == "pure noise at the line rate") {
        QCOMPARE(int(o.pureNoise.rate), int(TPureNoiseOptions::nrLine));
        QVERIFY(o.followLineRate);
    }
    if (QByteArray(QTest::currentDataTag()) == "pure noise as fast as it goes")
        QCOMPARE(int(o.pureNoise.rate), int(TPureNoiseOptions::nrMax));
    // The defaults hold for every accepted row except the one that sets them.
    if (result == prRun && !QByteArray(QTest::currentDataTag()).startsWith("new")) {
        // Defaults of the options that only say more about another one.
        QCOMPARE(o.faults.strayChance, 1.0);
        QVERIFY(o.faults.strayCodes.empty());
        QCOMPARE(o.schedule.repeatEveryMs, 10);
        QCOMPARE(o.schedule.repeatForS, 10.0);
        QCOMPARE(o.schedule.unsolicitedEveryMs, 500);
    }
}

// ---------------------------------------------------------------------------
// The program

QTEST_APPLESS_MAIN(TestBoardLogic)
#include "tst_boardlogic.moc"
