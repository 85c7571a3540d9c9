// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter's geometry, without a widget: value-to-pixel mapping,
// meter rectangle, tick counts, scale lines, region and label rectangles,
// and markers.
#include "vrlinemetergeometry.h"

#include <QTest>

#include <cmath>
#include <limits>

// Each type registered here is used as a QTest column type, which a data column and QFETCH can
// hold only after this registration.
Q_DECLARE_METATYPE(TLineMeterLayout)
Q_DECLARE_METATYPE(TMeterRect)
Q_DECLARE_METATYPE(TVrRect)
Q_DECLARE_METATYPE(TBitmapPlacement)
Q_DECLARE_METATYPE(LineMeter::TLabelKind)

namespace {

// The ammeter's geometry: 97 x 273, vertical, ticks on the left, Offset 10,
// HM 30, hm 15, 0 to 10 A.
TLineMeterLayout Ammeter(TVrDirection direction = voVertical, TVrPosition position = voAfter)
{
    TLineMeterLayout l;
    // The long side is 273 in both directions, so the scale always spans Offset to 273 - Offset,
    // which is 10 to 263.
    l.Width = direction == voVertical ? 97 : 273;
    l.Height = direction == voVertical ? 273 : 97;
    l.Direction = direction;
    l.Position = position;
    l.Offset = 10;
    l.HeightMax = 30;
    l.HeightMin = 15;
    l.Max = 10;
    l.Min = 0;
    return l;
}

// NaN is used as input to check that CalcPosition and TickCount still return defined integers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// QTest runs each slot once per row added by the matching *_data slot of the same name.
class TestLineMeterGeometry : public QObject {
    Q_OBJECT
private slots:
    void calcPosition_data();
    void calcPosition();
    void calcMeterRect_data();
    void calcMeterRect();
    void ammeterScreenPositions_data();
    void ammeterScreenPositions();
    void tickCount_data();
    void tickCount();
    void ammeterScaleLines();
    void scaleLineFamilies_data();
    void scaleLineFamilies();
    void regionRect_data();
    void regionRect();
    void labelRect_data();
    void labelRect();
    void markers_data();
    void markers();
};

void TestLineMeterGeometry::calcPosition_data()
{
    // The << values in each newRow must follow the order of these addColumn calls.
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("expected");

    // the ammeter on a 273-pixel control
    QTest::newRow("linear min") << 263 << 10 << true << 10.0 << 0.0 << 0.0 << 10;
    // The linear rows fit low + (v - min) / (max - min) × (high - low). Here 10 + 0.035 × 253 =
    // 18.855, which rounds to 19.
    QTest::newRow("linear 0.35") << 263 << 10 << true << 10.0 << 0.0 << 0.35 << 19;
    // 10 + 0.2 × 253 = 60.6, which rounds to 61. The next row gives 10 + 63.25 = 73.25, which
    // rounds to 73.
    QTest::newRow("linear 2") << 263 << 10 << true << 10.0 << 0.0 << 2.0 << 61;
    QTest::newRow("linear 2.5") << 263 << 10 << true << 10.0 << 0.0 << 2.5 << 73;
    // 10 + 0.5 × 253 = 136.5 lands exactly on a half, and the expected 136 is the even neighbour
    // rather than 137.
    QTest::newRow("linear 5 rounds half to even") << 263 << 10 << true << 10.0 << 0.0 << 5.0 << 136;
    QTest::newRow("linear max") << 263 << 10 << true << 10.0 << 0.0 << 10.0 << 263;
    // Values above max are clamped to high and values below min to low, so 70 and 140 both give
    // 263.
    QTest::newRow("linear above max 70") << 263 << 10 << true << 10.0 << 0.0 << 70.0 << 263;
    QTest::newRow("linear above max 140") << 263 << 10 << true << 10.0 << 0.0 << 140.0 << 263;
    QTest::newRow("linear below min") << 263 << 10 << true << 10.0 << 0.0 << -1.0 << 10;
    // 0.02 / 8 × 100 = 0.25, which gives 0.
    QTest::newRow("half rounds down to even") << 100 << 0 << true << 8.0 << 0.0 << 0.02 << 0; // 0.25
    // 1 / 2 × 3 = 1.5 gives the even 2.
    QTest::newRow("half rounds up to even") << 3 << 0 << true << 2.0 << 0.0 << 1.0 << 2;     // 1.5
    // Low 11 plus half of the 1-pixel span is 11.5, which gives the even 12. Rounding the distance
    // 0.5 first would give 0 and so 11.
    QTest::newRow("the position rounds, not its distance from low") << 12 << 11 << true << 2.0 << 0.0 << 1.0
                                                                    << 12; // 11.5

    // The logarithmic rows fit log10(v) / log10(max) × (high - low) + low. Here log10(10) / 2 ×
    // 200 = 100.
    QTest::newRow("log 1..100: 10") << 200 << 0 << false << 100.0 << 1.0 << 10.0 << 100;
    // log10(50) / 2 × 200 = 169.9, which rounds to 170.
    QTest::newRow("log 1..100: 50") << 200 << 0 << false << 100.0 << 1.0 << 50.0 << 170;
    // With min 0 the expected numbers follow the same log10(v) / log10(max) scale. Value 0 maps to
    // low, and 0.5 gives -0.1505 × 100, which rounds to -15. That result lies below low and is not
    // clamped, unlike the linear rows.
    QTest::newRow("log 0..100: 0") << 100 << 0 << false << 100.0 << 0.0 << 0.0 << 0;
    QTest::newRow("log 0..100: 10") << 100 << 0 << false << 100.0 << 0.0 << 10.0 << 50;
    QTest::newRow("log 0..100: 0.5 below low end") << 100 << 0 << false << 100.0 << 0.0 << 0.5 << -15;

    // When max equals min the result is 0 for any value, not low (10), in both the linear and the
    // logarithmic rows.
    QTest::newRow("max = min: inside") << 263 << 10 << true << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("max = min: above") << 263 << 10 << true << 0.0 << 0.0 << 5.0 << 0;
    QTest::newRow("max = min: below") << 263 << 10 << true << 0.0 << 0.0 << -5.0 << 0;
    QTest::newRow("max = min: logarithmic") << 263 << 10 << false << 3.0 << 3.0 << 1.0 << 0;

    // beyond what the mapping defines: no overflow, no undefined value
    QTest::newRow("NaN value gives low") << 263 << 10 << true << 10.0 << 0.0 << kNaN << 10;
    // Max 1 makes log10(max) zero, so the span is zero. The expected result is the bounded
    // LineMeter::kCoordLimit.
    QTest::newRow("degenerate log span is clamped") << 263 << 10 << false << 1.0 << 0.0 << 0.5
                                                    << LineMeter::kCoordLimit;
}

void TestLineMeterGeometry::calcPosition()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(bool, linear);
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(double, v);
    QFETCH(int, expected);
    QCOMPARE(LineMeter::CalcPosition(high, low, linear, max, min, v), expected);
}

void TestLineMeterGeometry::calcMeterRect_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<TMeterRect>("expected");

    // {meterTop, meterLeft, meterHeight, meterWidth}
    QTest::newRow("vertical after (ammeter)") << Ammeter() << TMeterRect{10, 33, 253, 15};
    // With voBefore the bar starts at the axis, 48, and extends away from the ticks.
    QTest::newRow("vertical before") << Ammeter(voVertical, voBefore) << TMeterRect{10, 48, 253, 15};
    QTest::newRow("horizontal after") << Ammeter(voHorizontal, voAfter) << TMeterRect{33, 10, 15, 253};
    QTest::newRow("horizontal before") << Ammeter(voHorizontal, voBefore) << TMeterRect{48, 10, 15, 253};
    // The default layout gives an axis at 90 / 2 = 45 and a bar left at 45 - 8 = 37. The bar
    // height is 230 - 2 × 20 = 190.
    TLineMeterLayout initial; // 90 x 230, Offset 20, hm 8
    QTest::newRow("initial size") << initial << TMeterRect{20, 37, 190, 8};
    TLineMeterLayout huge = Ammeter();
    // 273 - 2 × Offset cannot be held in an int here. Top and height are expected clamped to
    // ±kCoordLimit, while left and width are unaffected.
    huge.Offset = std::numeric_limits<int>::max();
    QTest::newRow("offset beyond 32 bits is clamped")
        << huge << TMeterRect{LineMeter::kCoordLimit, 33, -LineMeter::kCoordLimit, 15};
}

void TestLineMeterGeometry::calcMeterRect()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(TMeterRect, expected);
    QCOMPARE(LineMeter::CalcMeterRect(layout), expected);
}

void TestLineMeterGeometry::ammeterScreenPositions_data()
{
    QTest::addColumn<double>("amperes");
    QTest::addColumn<int>("y");
    // Each y is 273 minus CalcPosition. For example, 1 A gives 10 + 25.3 → 35 and so y 238, and 5
    // A gives 136 and so y 137.
    const int ys[] = {263, 238, 212, 187, 162, 137, 111, 86, 61, 35, 10};
    for (int a = 0; a <= 10; ++a)
        QTest::addRow("%d A", a) << double(a) << ys[a];
    // 70 A clamps to position 263, which is y 10. The next row clamps -1 A to position 10, which
    // is y 263.
    QTest::newRow("70 A sits at the top") << 70.0 << 10;
    QTest::newRow("-1 A sits at the bottom") << -1.0 << 263;
}

void TestLineMeterGeometry::ammeterScreenPositions()
{
    QFETCH(double, amperes);
    QFETCH(int, y);
    const TLineMeterLayout layout = Ammeter();
    const TMeterRect rect = LineMeter::CalcMeterRect(layout);
    QCOMPARE(LineMeter::ScreenPos(layout, rect, amperes), y);
    // Vertically the screen y is the control height minus the position, because positions grow
    // upward from the bottom.
    QCOMPARE(layout.Height - LineMeter::ValueToPosition(layout, rect, amperes), y);

    // horizontally the position is the x coordinate itself
    const TLineMeterLayout h = Ammeter(voHorizontal);
    const TMeterRect hr = LineMeter::CalcMeterRect(h);
    // 273 - y recovers the position itself. For example, 1 A gives x 35.
    QCOMPARE(LineMeter::ScreenPos(h, hr, amperes), 273 - y);
}

void TestLineMeterGeometry::tickCount_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("expected");

    // The expected counts equal floor((max - min) / step) - 1, so the ticks at Min and Max are not
    // counted. 10 / 1 gives 9.
    QTest::newRow("whole steps") << 10.0 << 0.0 << 1.0 << 9;
    // floor(10 / 3) - 1 = 2: ticks at 3 and 6, while 9, the last multiple, is excluded.
    QTest::newRow("last multiple gets none") << 10.0 << 0.0 << 3.0 << 2;
    QTest::newRow("single step") << 10.0 << 0.0 << 10.0 << 0;
    QTest::newRow("negative step") << 10.0 << 0.0 << -1.0 << 0;
    QTest::newRow("max below min") << 0.0 << 10.0 << 1.0 << 0;
    QTest::newRow("zero step") << 10.0 << 0.0 << 0.0 << 0;
    QTest::newRow("zero step, zero span") << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("NaN step") << 10.0 << 0.0 << kNaN << 0;
    // 10 / 1e-300 does not fit in an int, so the count is 0 instead of a wrapped value.
    QTest::newRow("count beyond 32 bits") << 10.0 << 0.0 << 1e-300 << 0;
    // A count one above kMaxTicks gives 0 rather than being cut down to the limit. The next row
    // shows that exactly kMaxTicks is accepted.
    QTest::newRow("count beyond the limit") << double(LineMeter::kMaxTicks) + 2 << 0.0 << 1.0 << 0;
    QTest::newRow("count at the limit") << double(LineMeter::kMaxTicks) + 1 << 0.0 << 1.0 << LineMeter::kMaxTicks;
}

void TestLineMeterGeometry::tickCount()
{
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(double, step);
    QFETCH(int, expected);
    QCOMPARE(LineMeter::TickCount(max, min, step), expected);
}

void TestLineMeterGeometry::ammeterScaleLines()
{
    const TLineMeterLayout layout = Ammeter();
    // Both Step and SmallStep are 1, so every ampere gets a minor and a major tick.
    const std::vector<QLine> lines = LineMeter::ScaleLines(layout, LineMeter::CalcMeterRect(layout), 1, 1);
    const int ys[] = {263, 238, 212, 187, 162, 137, 111, 86, 61, 35, 10};
    std::vector<QLine> expected;
    // Lines run from the axis at x 48 outward to the left. Major ticks are HM 30 long, ending at
    // 18, and minor ticks are hm 15 long, ending at 33.
    expected.emplace_back(48, 10, 48, 263);   // axis
    expected.emplace_back(48, 263, 18, 263);  // tick at Min
    for (int a = 1; a <= 9; ++a)
        expected.emplace_back(48, ys[a], 33, ys[a]); // minor
    for (int a = 1; a <= 9; ++a)
        expected.emplace_back(48, ys[a], 18, ys[a]); // major
    expected.emplace_back(48, 10, 18, 10);    // tick at Max
    // The vector comparison also checks the order: axis, Min tick, all minor ticks, all major
    // ticks, then the Max tick.
    QCOMPARE(lines, expected);
}

void TestLineMeterGeometry::scaleLineFamilies_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("smallStep");
    QTest::addColumn<int>("lines");

    // Three lines (axis and two end ticks) are always present, plus 9 for each step family whose
    // count is nonzero.
    QTest::newRow("negative Step keeps minor ticks") << Ammeter() << -1.0 << 1.0 << 3 + 9;
    QTest::newRow("zero Step keeps minor ticks") << Ammeter() << 0.0 << 1.0 << 3 + 9;
    QTest::newRow("zero SmallStep keeps major ticks") << Ammeter() << 1.0 << 0.0 << 3 + 9;
    QTest::newRow("both zero") << Ammeter() << 0.0 << 0.0 << 3;
    // Both steps give counts beyond the int range or non-positive, so only the three fixed lines
    // remain.
    QTest::newRow("tiny steps") << Ammeter() << 1e-300 << -1e-300 << 3;
    TLineMeterLayout reversed = Ammeter();
    reversed.Max = 0;
    reversed.Min = 10;
    QTest::newRow("max below min") << reversed << 1.0 << 1.0 << 3;
    // Step 2 gives floor(10 / 2) - 1 = 4 major ticks. SmallStep 0.5 gives 20 - 1 = 19 minor ticks.
    QTest::newRow("mixed steps") << Ammeter() << 2.0 << 0.5 << 3 + 19 + 4;
}

void TestLineMeterGeometry::scaleLineFamilies()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(double, step);
    QFETCH(double, smallStep);
    QFETCH(int, lines);
    const std::vector<QLine> result = LineMeter::ScaleLines(layout, LineMeter::CalcMeterRect(layout), step, smallStep);
    QCOMPARE(int(result.size()), lines);
    // the axis and the two end ticks are always there
    QCOMPARE(result.front(), QLine(48, 10, 48, 263));
    QCOMPARE(result[1], QLine(48, 263, 18, 263));
    QCOMPARE(result.back(), QLine(48, 10, 18, 10));
}

void TestLineMeterGeometry::regionRect_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<TVrRect>("expected");

    // {Left, Top, Right, Bottom}
    QTest::newRow("vertical green 0-5") << Ammeter() << 0.0 << 5.0 << TVrRect{33, 137, 48, 263};
    // From and to are ordered before mapping, so swapping them gives the same rectangle.
    QTest::newRow("vertical reversed 5-0") << Ammeter() << 5.0 << 0.0 << TVrRect{33, 137, 48, 263};
    // -3 and 70 clamp to the scale ends, y 263 and y 10.
    QTest::newRow("vertical clamped to the ends") << Ammeter() << -3.0 << 70.0 << TVrRect{33, 10, 48, 263};
    // Horizontally, 2 A maps to x 61 and 5 A to x 136, and the bar lies at y 33 to 48.
    QTest::newRow("horizontal 2-5") << Ammeter(voHorizontal) << 2.0 << 5.0 << TVrRect{61, 33, 136, 48};
    // voBefore moves the band to y 48 to 63, on the far side of the axis.
    QTest::newRow("horizontal reversed") << Ammeter(voHorizontal, voBefore) << 5.0 << 2.0 << TVrRect{61, 48, 136, 63};
}

void TestLineMeterGeometry::regionRect()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(TVrRect, expected);
    QCOMPARE(LineMeter::RegionRect(layout, LineMeter::CalcMeterRect(layout), from, to), expected);
}

void TestLineMeterGeometry::labelRect_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<LineMeter::TLabelKind>("kind");
    QTest::addColumn<int>("p");
    QTest::addColumn<TVrRect>("expected");

    using K = LineMeter::TLabelKind;
    // a text 8 wide and 15 high; {Left, Top, Right, Bottom}
    QTest::newRow("vertical after min") << Ammeter() << K::Min << 0 << TVrRect{10, 255, 97, 270};
    QTest::newRow("vertical after max") << Ammeter() << K::Max << 0 << TVrRect{10, 3, 97, 18};
    // p 35 is a position, which is y 273 - 35 = 238. The 15-pixel text then spans 231 to 246.
    QTest::newRow("vertical after step") << Ammeter() << K::Step << 35 << TVrRect{10, 231, 97, 246};
    // With voBefore the label starts at the major tick end on the other side, 48 + 30 = 78.
    QTest::newRow("vertical before min") << Ammeter(voVertical, voBefore) << K::Min << 0 << TVrRect{78, 255, 97, 270};
    // Horizontal labels are centred on x: 10 - 8 / 2 = 6. They sit above the tick end y 18, from
    // 18 - 15 = 3.
    QTest::newRow("horizontal after min") << Ammeter(voHorizontal) << K::Min << 0 << TVrRect{6, 3, 273, 18};
    QTest::newRow("horizontal after max") << Ammeter(voHorizontal) << K::Max << 0 << TVrRect{259, 3, 273, 18};
    QTest::newRow("horizontal after step") << Ammeter(voHorizontal) << K::Step << 100 << TVrRect{96, 3, 273, 18};
    QTest::newRow("horizontal before step")
        << Ammeter(voHorizontal, voBefore) << K::Step << 100 << TVrRect{96, 78, 273, 93};
}

void TestLineMeterGeometry::labelRect()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(LineMeter::TLabelKind, kind);
    QFETCH(int, p);
    QFETCH(TVrRect, expected);
    QCOMPARE(LineMeter::LabelRect(layout, kind, p, QSize(8, 15)), expected);
    // the caption is centred at the top
    QCOMPARE(LineMeter::CaptionRect(Ammeter(), QSize(80, 15)), (TVrRect{8, 0, 97, 15}));
}

void TestLineMeterGeometry::markers_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<int>("p");
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QPolygon>("triangle");
    QTest::addColumn<TBitmapPlacement>("bitmap");

    // p 263 is y 273 - 263 = 10. The line runs from the bar's left, 33, to hm past the axis, 48 +
    // 15 = 63. The triangle's tip is at 33 with a base 10 tall at 63. The bitmap's y is 10 - 4,
    // and its width is -6, the sign opposite to the voBefore row.
    QTest::newRow("vertical after, at the top")
        << Ammeter() << 263 << QLine(33, 10, 63, 10) << QPolygon({QPoint(33, 10), QPoint(63, 5), QPoint(63, 15)})
        << TBitmapPlacement{63, 6, -6, 9};
    // p 19 (0.35 A) is y 273 - 19 = 254. The triangle base spans 249 to 259.
    QTest::newRow("vertical after, at 0.35 A")
        << Ammeter() << 19 << QLine(33, 254, 63, 254)
        << QPolygon({QPoint(33, 254), QPoint(63, 249), QPoint(63, 259)}) << TBitmapPlacement{63, 250, -6, 9};
    // With voBefore the triangle's tip moves to x 63 and its base to 33. The bitmap starts at 33
    // with a positive width.
    QTest::newRow("vertical before")
        << Ammeter(voVertical, voBefore) << 263 << QLine(33, 10, 63, 10)
        << QPolygon({QPoint(63, 10), QPoint(33, 5), QPoint(33, 15)}) << TBitmapPlacement{33, 6, 6, 9};
    // Horizontally x is p itself. The bitmap starts at 100 - 3 = 97, and its height is -9, negated
    // compared with the voBefore row.
    QTest::newRow("horizontal after")
        << Ammeter(voHorizontal) << 100 << QLine(100, 33, 100, 63)
        << QPolygon({QPoint(100, 33), QPoint(95, 63), QPoint(105, 63)}) << TBitmapPlacement{97, 63, 6, -9};
    QTest::newRow("horizontal before")
        << Ammeter(voHorizontal, voBefore) << 100 << QLine(100, 33, 100, 63)
        << QPolygon({QPoint(100, 63), QPoint(95, 33), QPoint(105, 33)}) << TBitmapPlacement{97, 33, 6, 9};
}

void TestLineMeterGeometry::markers()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(int, p);
    QFETCH(QLine, line);
    QFETCH(QPolygon, triangle);
    QFETCH(TBitmapPlacement, bitmap);
    // All three marker shapes take the same meter rectangle, so they line up along the same bar.
    const TMeterRect rect = LineMeter::CalcMeterRect(layout);
    QCOMPARE(LineMeter::LineMarker(layout, rect, p), line);
    QCOMPARE(LineMeter::TriangleMarker(layout, rect, p), triangle);
    QCOMPARE(LineMeter::BitmapMarker(layout, rect, p, QSize(6, 9)), bitmap);
}

// The geometry functions are checked without any widget, so no GUI application is started.
QTEST_GUILESS_MAIN(TestLineMeterGeometry)
#include "tst_linemetergeometry.moc"
