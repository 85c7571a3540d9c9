// SPDX-License-Identifier: GPL-3.0-or-later
// The scale map: values onto pixel positions and back, linear and
// logarithmic, either way round, with and without clamping, and the pixel
// a position falls on.
#include "vrscalemap.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The columns of a map: its two value ends, its two pixel ends, its type and
// whether it clamps.
void AddMapColumns()
{
    // Every *_data function calls this first, so each newRow must stream these six values in
    // exactly this order (s1, s2, p1, p2, type, clamped) before the columns that the row adds
    // itself.
    QTest::addColumn<double>("s1");
    QTest::addColumn<double>("s2");
    QTest::addColumn<double>("p1");
    QTest::addColumn<double>("p2");
    QTest::addColumn<TVrScaleType>("type");
    QTest::addColumn<bool>("clamped");
}

// This must be called only from a test function whose _data function used AddMapColumns, because
// each QFETCH reads a column of the current row. The map is built from its four ends and then
// given the type and clamping, so the constructor's defaults for those two never reach a test.
TVrScaleMap FetchMap()
{
    QFETCH(double, s1);
    QFETCH(double, s2);
    QFETCH(double, p1);
    QFETCH(double, p2);
    QFETCH(TVrScaleType, type);
    QFETCH(bool, clamped);
    TVrScaleMap map(s1, s2, p1, p2);
    map.SetScaleType(type);
    map.SetClamped(clamped);
    return map;
}

} // namespace

class TestScaleMap : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void setters();
    void transform_data();
    void transform();
    void pixel_data();
    void pixel();
    void invTransform_data();
    void invTransform();
    void roundTrip_data();
    void roundTrip();
};

void TestScaleMap::defaults()
{
    // A default map is the identity from 0..1 onto 0..1, linear and unclamped, so 2.0 lies outside
    // the scale and still comes through as 2.0 rather than 1.
    const TVrScaleMap map;
    QCOMPARE(map.S1(), 0.0);
    QCOMPARE(map.S2(), 1.0);
    QCOMPARE(map.P1(), 0.0);
    QCOMPARE(map.P2(), 1.0);
    QCOMPARE(map.ScaleType(), voLinear);
    QVERIFY(!map.Clamped());
    QCOMPARE(map.Transform(0.25), 0.25);
    QCOMPARE(map.Transform(2.0), 2.0);
}

void TestScaleMap::setters()
{
    TVrScaleMap map;
    map.SetScaleInterval(50, 100);
    // The paint interval is given high to low, as a scale that grows upwards runs, and the getters
    // must return both ends in the order they were given, without sorting them.
    map.SetPaintInterval(265, 30);
    map.SetScaleType(voLogarithmic);
    map.SetClamped(true);
    QCOMPARE(map.S1(), 50.0);
    QCOMPARE(map.S2(), 100.0);
    QCOMPARE(map.P1(), 265.0);
    QCOMPARE(map.P2(), 30.0);
    QCOMPARE(map.ScaleType(), voLogarithmic);
    QVERIFY(map.Clamped());
}

void TestScaleMap::transform_data()
{
    AddMapColumns();
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("p");

    QTest::newRow("linear: start") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << 0.0 << 0.0;
    QTest::newRow("linear: middle") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << 5.0 << 50.0;
    QTest::newRow("linear: end") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << 10.0 << 100.0;
    // 75 is halfway from 50 to 100, so p = 265 + 0.5 * (30 - 265) = 147.5.
    QTest::newRow("pixels run backwards") << 50.0 << 100.0 << 265.0 << 30.0 << voLinear << false << 75.0 << 147.5;
    // 2.5 is three quarters of the way from 10 towards 0, so it lands at 75 on 0..100.
    QTest::newRow("values run backwards") << 10.0 << 0.0 << 0.0 << 100.0 << voLinear << false << 2.5 << 75.0;
    QTest::newRow("beyond the end, not clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << 15.0 << 150.0;
    QTest::newRow("before the start, not clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << -5.0
                                                   << -50.0;
    QTest::newRow("beyond the end, clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << true << 15.0 << 100.0;
    QTest::newRow("before the start, clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << true << -5.0 << 0.0;
    QTest::newRow("values backwards, clamped: from S2 up gives P2")
        << 10.0 << 0.0 << 0.0 << 100.0 << voLinear << true << 5.0 << 100.0;
    QTest::newRow("values backwards, clamped: below S2 gives P1")
        << 10.0 << 0.0 << 0.0 << 100.0 << voLinear << true << -1.0 << 0.0;
    // With S1 equal to S2 the scale has no length, and the expected position for any value is P1,
    // whether clamped or not.
    QTest::newRow("no scale length: every value at P1") << 5.0 << 5.0 << 10.0 << 20.0 << voLinear << false << 7.0
                                                        << 10.0;
    QTest::newRow("no scale length, clamped") << 5.0 << 5.0 << 10.0 << 20.0 << voLinear << true << 7.0 << 10.0;
    // log10(10) is half of log10(100), so 10 lands halfway along 0..200, at 100.
    QTest::newRow("log 1..100: 10") << 1.0 << 100.0 << 0.0 << 200.0 << voLogarithmic << false << 10.0 << 100.0;
    // log10(100) / log10(1000) = 2/3, and 2/3 of 300 is 200.
    QTest::newRow("log 1..1000: 100") << 1.0 << 1000.0 << 0.0 << 300.0 << voLogarithmic << false << 100.0 << 200.0;
    // These two rows fix a logarithmic scale that starts at 0: 0 lies at P1 and 10 lies halfway
    // along, as if the range ran from 1 to 100.
    QTest::newRow("log 0..100: 0 lies at P1") << 0.0 << 100.0 << 0.0 << 100.0 << voLogarithmic << false << 0.0
                                              << 0.0;
    QTest::newRow("log 0..100: 10") << 0.0 << 100.0 << 0.0 << 100.0 << voLogarithmic << false << 10.0 << 50.0;
    // 1000 is past S2 = 100, so clamping puts it at P2 = 200.
    QTest::newRow("log, clamped") << 1.0 << 100.0 << 0.0 << 200.0 << voLogarithmic << true << 1000.0 << 200.0;
}

void TestScaleMap::transform()
{
    const TVrScaleMap map = FetchMap();
    QFETCH(double, v);
    QFETCH(double, p);
    // QCOMPARE on doubles is a fuzzy comparison, so a position such as 147.5 that comes out of
    // floating-point arithmetic still matches.
    QCOMPARE(map.Transform(v), p);
}

void TestScaleMap::pixel_data()
{
    AddMapColumns();
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("pixel");
    // Pixel saturates at plus or minus this bound when a position cannot be held as an int; the
    // rows below that expect it are the ones whose value is huge, infinite or undefined.
    const int limit = TVrScaleMap::kPixelLimit;

    // 2 is a fifth of 0..10, so the position is 10 + 0.2 * 253 = 60.6, which rounds to 61.
    QTest::newRow("whole") << 0.0 << 10.0 << 10.0 << 263.0 << voLinear << false << 2.0 << 61;
    // 1 maps to 0.5 here and to 1.5 in the next row; halves round to the even pixel, giving 0 and
    // 2.
    QTest::newRow("half rounds down to even") << 0.0 << 2.0 << 0.0 << 1.0 << voLinear << false << 1.0 << 0;
    QTest::newRow("half rounds up to even") << 0.0 << 2.0 << 0.0 << 3.0 << voLinear << false << 1.0 << 2;
    // 1 maps to 11.5, which rounds to the even pixel 12. Rounding the distance 0.5 from P1 to even
    // instead would give 11 + 0 = 11.
    QTest::newRow("the position rounds, not its distance from P1")
        << 0.0 << 2.0 << 11.0 << 12.0 << voLinear << false << 1.0 << 12;
    QTest::newRow("far above saturates") << 0.0 << 1.0 << 0.0 << 1.0 << voLinear << false << 1e300 << limit;
    QTest::newRow("far below saturates") << 0.0 << 1.0 << 0.0 << 1.0 << voLinear << false << -1e300 << -limit;
    QTest::newRow("infinity saturates") << 0.0 << 1.0 << 0.0 << 1.0 << voLinear << false << kInf << limit;
    // Clamping holds infinity at P2, so the result is 10 and not the saturation bound.
    QTest::newRow("infinity, clamped") << 0.0 << 1.0 << 0.0 << 10.0 << voLinear << true << kInf << 10;
    // NaN has no position, and the expected pixel is P1 whether the map clamps or not.
    QTest::newRow("NaN gives P1") << 0.0 << 10.0 << 7.0 << 100.0 << voLinear << false << kNaN << 7;
    QTest::newRow("NaN, clamped, gives P1") << 0.0 << 10.0 << 7.0 << 100.0 << voLinear << true << kNaN << 7;
    QTest::newRow("log of a negative value gives P1")
        << 1.0 << 100.0 << 3.0 << 200.0 << voLogarithmic << false << -1.0 << 3;
    QTest::newRow("log span next to nothing saturates")
        << 0.0 << 1.0 << 10.0 << 263.0 << voLogarithmic << true << 0.5 << limit;
}

void TestScaleMap::pixel()
{
    const TVrScaleMap map = FetchMap();
    QFETCH(double, v);
    QFETCH(int, pixel);
    // Pixel returns an int, so this comparison is exact.
    QCOMPARE(map.Pixel(v), pixel);
}

void TestScaleMap::invTransform_data()
{
    AddMapColumns();
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("v");

    QTest::newRow("linear: middle") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << 50.0 << 5.0;
    // This is the inverse of the transform row with the same name: 147.5 goes back to 75.
    QTest::newRow("pixels run backwards") << 50.0 << 100.0 << 265.0 << 30.0 << voLinear << false << 147.5 << 75.0;
    QTest::newRow("beyond the end, not clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << false << 150.0
                                                 << 15.0;
    // With clamping on, a pixel past P2 gives S2 = 10, and one before P1 gives S1 = 0.
    QTest::newRow("beyond the end, clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << true << 150.0 << 10.0;
    QTest::newRow("before the start, clamped") << 0.0 << 10.0 << 0.0 << 100.0 << voLinear << true << -20.0 << 0.0;
    // Pixel 0 lies beyond P2 = 30 on a 265..30 interval, so clamping gives S2 = 100.
    QTest::newRow("pixels backwards, clamped") << 50.0 << 100.0 << 265.0 << 30.0 << voLinear << true << 0.0
                                               << 100.0;
    QTest::newRow("log 1..100: 10") << 1.0 << 100.0 << 0.0 << 200.0 << voLogarithmic << false << 100.0 << 10.0;
    // With P1 equal to P2 there is no paint length, and any pixel gives S1.
    QTest::newRow("no paint length: S1") << 3.0 << 9.0 << 5.0 << 5.0 << voLinear << false << 8.0 << 3.0;
}

void TestScaleMap::invTransform()
{
    const TVrScaleMap map = FetchMap();
    QFETCH(double, p);
    QFETCH(double, v);
    QCOMPARE(map.InvTransform(p), v);
}

void TestScaleMap::roundTrip_data()
{
    AddMapColumns();
    QTest::addColumn<double>("v");

    // 73.2 is 0.464 of the way along 50..100, so it maps to 109.04 on 0..235 and must come back as
    // 73.2 within the fuzzy comparison.
    QTest::newRow("thermometer scale") << 50.0 << 100.0 << 0.0 << 235.0 << voLinear << false << 73.2;
    // 120 lies above the scale and comes back only because this row does not clamp.
    QTest::newRow("thermometer, above the scale") << 50.0 << 100.0 << 0.0 << 235.0 << voLinear << false << 120.0;
    QTest::newRow("ammeter bar") << 0.0 << 10.0 << 10.0 << 263.0 << voLinear << true << 0.35;
    QTest::newRow("backwards both ways") << 10.0 << -10.0 << 300.0 << 20.0 << voLinear << false << -3.3;
    QTest::newRow("logarithmic") << 1.0 << 1000.0 << 0.0 << 300.0 << voLogarithmic << false << 42.0;
}

void TestScaleMap::roundTrip()
{
    const TVrScaleMap map = FetchMap();
    QFETCH(double, v);
    // Transform followed by InvTransform must give the value back. This holds for a clamped map
    // only while the value lies inside the scale.
    QCOMPARE(map.InvTransform(map.Transform(v)), v);
}

// No widget is built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestScaleMap)
#include "tst_scalemap.moc"
