// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated board's position loop: how PidP, PidI and PidD shape the
// bar's way onto its target after a move, and the coil current with it.
#include "boardparams.h"
#include "boardtesthelpers.h"
#include "codec.h"
#include "motion.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One move up from 2 to 12 mm in 0.5 s, then a long rest at the top.
constexpr int kLow = 2000;
constexpr int kHigh = 12000;
constexpr std::int64_t kArrival = 500;
constexpr std::int64_t kRestEnd = 3500;
constexpr double kHold = 400.0; // 20 % of CurrLimit 2000

TParameterValues Values(int p, int i, int d)
{
    TParameterValues v = {kHigh, kLow, 0, 0, 500, 3000, 500, 3000, 0, 0, 0, 900, -100, 2000};
    v[piPidP] = p;
    v[piPidI] = i;
    v[piPidD] = d;
    return v;
}

// What the bar does at the top, noise-free, looked at every millisecond.
struct TShape {
    double overshoot = 0;   // um above the target at the highest
    double offset = 0;      // um below the target at the end of the rest
    double riseMs = 0;      // to 90 % of the way from the arrival to the end
    int reversals = 0;      // turns of the bar of more than 10 um
    double currentSpike = 0; // mA above the holding current, at most
};

TShape ShapeOf(const QList<int>& gains)
{
    TMotionModel m(1, Dump(Values(gains[0], gains[1], gains[2]), ModeRepeat), 0);
    m.Start(0);
    TShape shape;
    const double arrival = m.StateAt(kArrival).position;
    const double end = TMotionModel(m).StateAt(kRestEnd).position;
    double highest = arrival;
    double extreme = arrival; // the farthest point since the bar last turned
    int heading = 0;          // 1 up, -1 down, 0 not yet known
    for (std::int64_t t = kArrival; t <= kRestEnd; ++t) {
        const TMotionModel::TState s = m.StateAt(t);
        const double x = s.position;
        highest = std::max(highest, x);
        shape.currentSpike = std::max(shape.currentSpike, s.current - kHold);
        if (shape.riseMs == 0 && std::abs(x - end) <= 0.1 * std::abs(end - arrival))
            shape.riseMs = double(t - kArrival);
        if (heading >= 0 && x > extreme) {
            extreme = x;
        } else if (heading <= 0 && x < extreme) {
            extreme = x;
        } else if (std::abs(x - extreme) > 10.0) {
            shape.reversals += heading != 0 ? 1 : 0;
            heading = x > extreme ? 1 : -1;
            extreme = x;
        }
        if (heading == 0 && std::abs(x - arrival) > 10.0)
            heading = x > arrival ? 1 : -1;
    }
    shape.overshoot = highest - kHigh;
    shape.offset = kHigh - end;
    return shape;
}

double Metric(const TShape& s, const QString& name)
{
    if (name == QLatin1String("overshoot"))
        return s.overshoot;
    if (name == QLatin1String("offset"))
        return s.offset;
    if (name == QLatin1String("rise"))
        return s.riseMs;
    if (name == QLatin1String("reversals"))
        return s.reversals;
    return s.currentSpike;
}

// The ideal cosine profile of the cycle of Values(), no loop.
double Profile(std::int64_t t)
{
    auto cosine = [](double from, double to, double p) { return from + (to - from) * (1.0 - std::cos(std::numbers::pi * p)) / 2.0; };
    if (t <= kArrival)
        return cosine(kLow, kHigh, double(t) / 500.0);
    if (t <= 3500)
        return kHigh;
    if (t <= 4000)
        return cosine(kHigh, kLow, double(t - 3500) / 500.0);
    return kLow;
}

QByteArray Run(const QList<int>& gains, std::uint64_t seed, bool writeDuringRest)
{
    TMotionModel m(seed, Dump(Values(gains[0], gains[1], gains[2]), ModeOscillation), 0);
    QByteArray out;
    for (std::int64_t t = 0; t <= 6000; t += 37) {
        if (t == 74)
            m.Start(t);
        if (writeDuringRest && t == 1998)
            m.SetParameters(Dump(Values(gains[2], gains[0], gains[1]), ModeRepeat));
        if (t == 5402)
            m.Stop(t);
        const TMeasurementFrame f = EncodeMeasurement(m.Sample(t));
        out += Bytes(f.data(), f.size());
    }
    return out;
}

} // namespace

class TestBoardLoop : public QObject {
    Q_OBJECT
private slots:
    void gainsShapeTheSettling_data();
    void gainsShapeTheSettling();
    void withoutPThePathIsTheProfile_data();
    void withoutPThePathIsTheProfile();
    void overdampedStaysBetweenLimits_data();
    void overdampedStaysBetweenLimits();
    void oscillationTurnsShowTheGains();
    void ringingShowsAtThePoll_data();
    void ringingShowsAtThePoll();
    void writeDuringRestShapesTheNextArrival();
    void sameSeedSameRun();
    void extremesStayInRange();
};

void TestBoardLoop::gainsShapeTheSettling_data()
{
    // Two gain sets (PidP, PidI, PidD); the second's measure is above
    // (margin > 0) or below (margin < 0) the first's by at least |margin|.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QString>("measure");
    QTest::addColumn<double>("margin");

    QTest::newRow("more P overshoots more") << QList<int>{200, 0, 0} << QList<int>{1500, 0, 0} << "overshoot" << 500.0;
    QTest::newRow("more P arrives sooner") << QList<int>{100, 0, 0} << QList<int>{1000, 0, 0} << "rise" << -300.0;
    QTest::newRow("more P rings longer") << QList<int>{200, 0, 0} << QList<int>{2000, 0, 0} << "reversals" << 4.0;
    QTest::newRow("more D overshoots less") << QList<int>{1000, 0, 0} << QList<int>{1000, 0, 300} << "overshoot"
                                            << -600.0;
    QTest::newRow("more D rings less") << QList<int>{2000, 0, 0} << QList<int>{2000, 0, 300} << "reversals" << -5.0;
    QTest::newRow("no I leaves an offset, I removes it") << QList<int>{300, 200, 0} << QList<int>{300, 0, 0}
                                                         << "offset" << 20.0;
    QTest::newRow("less P leaves a larger offset") << QList<int>{1000, 0, 0} << QList<int>{100, 0, 0} << "offset"
                                                   << 80.0;
    QTest::newRow("ringing spikes the current") << QList<int>{100, 0, 0} << QList<int>{1000, 0, 0} << "current"
                                                << 800.0;
}

void TestBoardLoop::gainsShapeTheSettling()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QString, measure);
    QFETCH(double, margin);
    const double a = Metric(ShapeOf(first), measure);
    const double b = Metric(ShapeOf(second), measure);
    const QByteArray said = QStringLiteral("%1 then %2").arg(a).arg(b).toLatin1();
    if (margin > 0)
        QVERIFY2(b >= a + margin, said.constData());
    else
        QVERIFY2(b <= a + margin, said.constData());
    if (QByteArray(QTest::currentDataTag()).contains("removes"))
        QVERIFY2(std::abs(a) < 2.0, said.constData()); // PidI 200 took all of it
}

void TestBoardLoop::withoutPThePathIsTheProfile_data()
{
    QTest::addColumn<QList<int>>("gains");
    QTest::newRow("all gains 0") << QList<int>{0, 0, 0};
    QTest::newRow("I and D without P") << QList<int>{0, 300, 400};
}

void TestBoardLoop::withoutPThePathIsTheProfile()
{
    QFETCH(QList<int>, gains);
    TMotionModel m(1, Dump(Values(gains[0], gains[1], gains[2]), ModeRepeat), 0);
    m.Start(0);
    for (std::int64_t t = 0; t <= 7000; t += 3) {
        const TMotionModel::TState s = m.StateAt(t);
        QVERIFY2(std::abs(s.position - Profile(t)) < 1e-9, qPrintable(QString::number(t)));
        if (s.direction == 0)
            QCOMPARE(s.current, kHold);
    }
}

void TestBoardLoop::overdampedStaysBetweenLimits_data()
{
    QTest::addColumn<QList<int>>("gains");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("passesLimits");
    QTest::newRow("factory gains, repeat") << QList<int>{10, 2, 1} << int(ModeRepeat) << false;
    QTest::newRow("factory gains, oscillation") << QList<int>{10, 2, 1} << int(ModeOscillation) << false;
    QTest::newRow("P 18, no D, oscillation") << QList<int>{18, 0, 0} << int(ModeOscillation) << false;
    QTest::newRow("P 7, some D, single") << QList<int>{7, 3, 4} << int(ModeSingle) << false;
    QTest::newRow("P 1000 overshoots, repeat") << QList<int>{1000, 0, 0} << int(ModeRepeat) << true;
}

void TestBoardLoop::overdampedStaysBetweenLimits()
{
    QFETCH(QList<int>, gains);
    QFETCH(int, mode);
    QFETCH(bool, passesLimits);
    TMotionModel m(3, Dump(Values(gains[0], gains[1], gains[2]), std::uint8_t(mode)), 0);
    m.Start(0);
    bool passed = false;
    for (std::int64_t t = 0; t <= 15000; t += 11) {
        const TMeasurement s = m.Sample(t);
        passed |= s.distance < kLow || s.distance > kHigh;
        QVERIFY(s.current <= 2000);
    }
    QCOMPARE(passed, passesLimits);
    if (mode == ModeSingle) // the cycle ended: the bar lies at the bottom
        QVERIFY(std::abs(int(m.Sample(15000).distance) - kLow) <= 1);
}

void TestBoardLoop::oscillationTurnsShowTheGains()
{
    // No rest at the top: the settling shows in how close to HighLimit the
    // bar turns (the factory's 2 to 20 mm in 1.5 s each way).
    auto highestTurn = [](int p) {
        TParameterDump d = FactoryParameters();
        d.values[piPidP] = p;
        d.values[piPidI] = 0;
        d.values[piPidD] = 0;
        TMotionModel m(1, d, 0);
        m.Start(0);
        double highest = 0;
        for (std::int64_t t = 0; t <= 10000; t += 5)
            highest = std::max(highest, m.StateAt(t).position);
        return highest;
    };
    const double sluggish = highestTurn(10);
    const double brisk = highestTurn(1000);
    const double hot = highestTurn(2000);
    const QByteArray said = QStringLiteral("%1 %2 %3").arg(sluggish).arg(brisk).arg(hot).toLatin1();
    QVERIFY2(sluggish < 20000 - 1000 && brisk > sluggish + 500 && hot > brisk, said.constData());
}

void TestBoardLoop::ringingShowsAtThePoll_data()
{
    QTest::addColumn<QList<int>>("gains");
    QTest::addColumn<bool>("rings");
    QTest::newRow("P 1000") << QList<int>{1000, 0, 0} << true;
    QTest::newRow("P 1000, D 500") << QList<int>{1000, 0, 500} << false;
    QTest::newRow("P 50") << QList<int>{50, 0, 0} << false;
}

void TestBoardLoop::ringingShowsAtThePoll()
{
    QFETCH(QList<int>, gains);
    QFETCH(bool, rings);
    // The console polls five times a second, not in step with the arrival.
    TMotionModel m(5, Dump(Values(gains[0], gains[1], gains[2]), ModeRepeat), 0);
    m.Start(0);
    int above = 0;
    int belowAfterAbove = 0;
    for (std::int64_t t = 130; t < kRestEnd; t += 200) {
        const int d = m.Sample(t).distance;
        if (d > kHigh + 200)
            ++above;
        else if (above > 0 && d < kHigh - 200)
            ++belowAfterAbove;
    }
    QCOMPARE(above > 0 && belowAfterAbove > 0, rings);
}

void TestBoardLoop::writeDuringRestShapesTheNextArrival()
{
    // The settling under way keeps the gains of its move.
    const TParameterDump first = Dump(Values(1000, 0, 0), ModeRepeat);
    TMotionModel kept(1, first, 0);
    TMotionModel written(1, first, 0);
    kept.Start(0);
    written.Start(0);
    QCOMPARE(written.StateAt(700).position, kept.StateAt(700).position);
    written.SetParameters(Dump(Values(100, 0, 400), ModeRepeat));
    for (std::int64_t t = 700; t <= kRestEnd; t += 50)
        QCOMPARE(written.StateAt(t).position, kept.StateAt(t).position);
    // The next arrival, at the bottom, settles with the new gains.
    double keptLowest = kLow, writtenLowest = kLow;
    for (std::int64_t t = 4000; t <= 6000; t += 5) {
        keptLowest = std::min(keptLowest, kept.StateAt(t).position);
        writtenLowest = std::min(writtenLowest, written.StateAt(t).position);
    }
    QVERIFY2(keptLowest < kLow - 500, qPrintable(QString::number(keptLowest)));
    QVERIFY2(writtenLowest >= kLow, qPrintable(QString::number(writtenLowest)));
}

void TestBoardLoop::sameSeedSameRun()
{
    const QList<int> gains{1500, 40, 60};
    const QByteArray a = Run(gains, 7, true);
    QCOMPARE(Run(gains, 7, true), a);
    QVERIFY(Run(gains, 8, true) != a);
    QVERIFY(Run(QList<int>{0, 0, 0}, 7, true) != a);
    QVERIFY(Run(gains, 7, false) != a);
}

void TestBoardLoop::extremesStayInRange()
{
    // The whole scale, the hottest loop, moves as short as they go.
    TParameterValues v = {65535, 0, 0, 0, 0, 500, 0, 500, 65535, 0, 0, 900, -100, 65535};
    TMotionModel m(9, Dump(v, ModeRepeat), 0);
    m.Start(0);
    bool atTop = false, atBottom = false;
    for (std::int64_t t = 0; t <= 5000; ++t) {
        const TMotionModel::TState s = m.StateAt(t);
        QVERIFY(s.position >= 0.0 && s.position <= 65535.0);
        QVERIFY(s.current >= 0.0 && s.current <= 65535.0);
        atTop |= s.position == 65535.0;
        atBottom |= s.position == 0.0;
    }
    QVERIFY(atTop && atBottom); // overshoot clamped at both ends
    // Heaviest damping and integral: the bar creeps, nothing overflows.
    v[piPidI] = v[piPidD] = 65535;
    v[piTup] = v[piTdown] = 400;
    TMotionModel slow(9, Dump(v, ModeOscillation), 0);
    slow.Start(0);
    for (std::int64_t t = 0; t <= 5000; t += 7) {
        const TMotionModel::TState s = slow.StateAt(t);
        QVERIFY(std::isfinite(s.position) && std::isfinite(s.current));
        QVERIFY(s.position >= 0.0 && s.position <= 65535.0);
    }
}

QTEST_APPLESS_MAIN(TestBoardLoop)
#include "tst_boardloop.moc"
