// SPDX-License-Identifier: GPL-3.0-or-later
// Where the display's instruments draw, without a widget: the
// seven-segment cells and their layout, the arrow's outline, the display
// panel's shadow lines, and the thermometer's layout, value-to-row mapping,
// column top and ticks.
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrdisplay.h"
#include "vrthermometer.h"

#include <QTest>

#include <limits>

// Checks the instruments' layout functions on plain sizes and values; QTEST_GUILESS_MAIN runs it
// without a GUI application, so nothing here needs a widget or a screen.
class TestInstrumentGeometry : public QObject {
    Q_OBJECT
private slots:
    void digitCells_data();
    void digitCells();
    void digitLayoutCellsStayApart();
    void arrowTips_data();
    void arrowTips();
    void displayShadowLines_data();
    void displayShadowLines();
    void thermoLayout();
    void thermoValueToY_data();
    void thermoValueToY();
    void thermoColumnTop_data();
    void thermoColumnTop();
    void thermoTicks_data();
    void thermoTicks();
};

void TestInstrumentGeometry::digitCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<unsigned>>("segments");
    QTest::addColumn<QList<bool>>("points");
    // Each expected cell is a mask with bit n set for segment n, as 1u << segment.
    auto bits = [](std::initializer_list<TSegment> s) {
        unsigned b = 0;
        for (TSegment x : s)
            b |= 1u << x;
        return b;
    };
    const unsigned zero = bits({sgA, sgB, sgC, sgD, sgE, sgF});
    const unsigned one = bits({sgB, sgC});
    const unsigned two = bits({sgA, sgB, sgD, sgE, sgG});
    const unsigned three = bits({sgA, sgB, sgC, sgD, sgG});
    const unsigned five = bits({sgA, sgC, sgD, sgF, sgG});
    const unsigned eight = bits({sgA, sgB, sgC, sgD, sgE, sgF, sgG});

    // A point takes no cell of its own but sets the point flag on the cell before it: "012.35" has
    // six characters and gives five cells, with the point on cell 2.
    QTest::newRow("012.35") << "012.35" << QList<unsigned>{zero, one, two, three, five}
                            << QList<bool>{false, false, true, false, false};
    // A blank lights no segment, and a dash lights only segment G.
    QTest::newRow("dashes and blanks") << " -8.--" << QList<unsigned>{0, bits({sgG}), eight, bits({sgG}), bits({sgG})}
                                       << QList<bool>{false, false, true, false, false};
    // With nothing before it, a leading point gets a blank cell to sit on.
    QTest::newRow("point first") << ".5" << QList<unsigned>{0, five} << QList<bool>{true, false};
}

void TestInstrumentGeometry::digitCells()
{
    QFETCH(QString, text);
    QFETCH(QList<unsigned>, segments);
    QFETCH(QList<bool>, points);
    const QVector<TDigitCell> cells = DigitCells(text);
    QCOMPARE(cells.size(), segments.size());
    for (int i = 0; i < cells.size(); ++i) {
        QCOMPARE(cells[i].segments, segments[i]);
        QCOMPARE(cells[i].point, points[i]);
    }
}

void TestInstrumentGeometry::digitLayoutCellsStayApart()
{
    // The display's group: 873 x 272, five cells of 174.6 px.
    const TDigitGroupLayout l = DigitGroupLayout(QSize(873, 272), 5);
    QCOMPARE(l.cellWidth, 174.6);
    QVERIFY(l.width > 100);
    QVERIFY(l.height > 230);
    for (int cell = 0; cell < 5; ++cell) {
        // Each cell's box spans the full height; every segment and the point must fit inside it.
        const QRectF cellRect(cell * l.cellWidth, 0, l.cellWidth, 272);
        QVector<QPolygonF> shapes;
        for (int s = 0; s < SegmentCount; ++s)
            shapes.append(l.Segment(cell, TSegment(s)));
        // The point is a rectangle; as a polygon it goes through the same containment and overlap
        // checks as the segments.
        shapes.append(QPolygonF(l.Point(cell)));
        for (int i = 0; i < shapes.size(); ++i) {
            QVERIFY2(cellRect.contains(shapes[i].boundingRect()), qPrintable(QString("cell %1 shape %2").arg(cell).arg(i)));
            // Each shape's centre lies in that shape only: no two overlap there.
            const QPointF c = shapes[i].boundingRect().center();
            for (int j = 0; j < shapes.size(); ++j)
                QCOMPARE(shapes[j].containsPoint(c, Qt::OddEvenFill), i == j);
        }
    }
    // The point sits right of the digit, at its foot.
    const QRectF point = l.Point(2);
    // Segment C is the lower right one of a seven-segment digit, so the point lies right of the
    // digit's right side.
    QVERIFY(point.left() > l.SegmentCentre(2, sgC).x());
    QCOMPARE(point.bottom(), l.top + l.height);
}

void TestInstrumentGeometry::arrowTips_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPointF>("tip");
    // 57 x 56: margin 4.48, box 4.48..52.52 across, 4.48..51.52 down.
    QTest::newRow("up") << int(TVrArrow::pdUp) << QPointF(28.5, 4.48);
    QTest::newRow("down") << int(TVrArrow::pdDown) << QPointF(28.5, 51.52);
    QTest::newRow("left") << int(TVrArrow::pdLeft) << QPointF(4.48, 28.0);
    QTest::newRow("right") << int(TVrArrow::pdRight) << QPointF(52.52, 28.0);
}

void TestInstrumentGeometry::arrowTips()
{
    QFETCH(int, direction);
    QFETCH(QPointF, tip);
    // The outline has 7 corners and starts at the tip; up and down tips sit at half of 57 across,
    // and left and right tips at half of 56 down.
    const TArrowLayout l = ArrowLayout(QSize(57, 56), TVrArrow::TVrArrowDirection(direction));
    QCOMPARE(l.outline.size(), 7);
    QCOMPARE(l.outline.first().x(), tip.x());
    QCOMPARE(l.outline.first().y(), tip.y());
    // The tip lies exactly on the box edge, so the box is widened by 1e-9 to let floating-point
    // rounding through.
    QVERIFY(l.box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(l.outline.boundingRect()));
    QVERIFY(l.outline.containsPoint(l.head, Qt::OddEvenFill));
    QVERIFY(l.outline.containsPoint(l.shaft, Qt::OddEvenFill));
}

void TestInstrumentGeometry::displayShadowLines_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QLine>("horizontal0");
    QTest::addColumn<QLine>("vertical0");
    QTest::addColumn<QLine>("horizontal3");
    const QSize s(977, 364);
    // In a 977 x 364 control the far pixels are 976 and 363; both depth-0 lines start at the
    // chosen corner, and the depth-3 horizontal starts 3 px in on both axes.
    QTest::newRow("top-left") << int(TVrDisplay::slTopLeft) << QLine(0, 0, 976, 0) << QLine(0, 0, 0, 363)
                              << QLine(3, 3, 976, 3);
    QTest::newRow("top-right") << int(TVrDisplay::slTopRight) << QLine(976, 0, 0, 0) << QLine(976, 0, 976, 363)
                               << QLine(973, 3, 0, 3);
    QTest::newRow("bottom-left") << int(TVrDisplay::slBottomLeft) << QLine(0, 363, 976, 363)
                                 << QLine(0, 363, 0, 0) << QLine(3, 360, 976, 360);
    QTest::newRow("bottom-right") << int(TVrDisplay::slBottomRight) << QLine(976, 363, 0, 363)
                                  << QLine(976, 363, 976, 0) << QLine(973, 360, 0, 360);
    Q_UNUSED(s);
}

void TestInstrumentGeometry::displayShadowLines()
{
    QFETCH(int, location);
    QFETCH(QLine, horizontal0);
    QFETCH(QLine, vertical0);
    QFETCH(QLine, horizontal3);
    const auto lines = DisplayShadowLines(QSize(977, 364), 4, TVrDisplay::TVrShadowLocation(location));
    // Depth 4 gives 8 lines, two per depth; index 6 is the horizontal one of depth 3.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0].line, horizontal0);
    QCOMPARE(lines[1].line, vertical0);
    QCOMPARE(lines[6].line, horizontal3);
    QCOMPARE(lines[6].depth, 3);
    // Depth 0 gives no lines, and a 3 x 2 control has room for only 4 of the 8.
    QVERIFY(DisplayShadowLines(QSize(977, 364), 0, TVrDisplay::slTopLeft).isEmpty());
    QCOMPARE(DisplayShadowLines(QSize(3, 2), 4, TVrDisplay::slTopLeft).size(), 4);
}

void TestInstrumentGeometry::thermoLayout()
{
    // yMax is the 30 passed in, and yMin 265 lies 30 above the foot at 295; the bulb is centred on
    // the glass's bottom, 280, and with radius 13 it ends at 293.
    const TThermoLayout l = ThermoLayout(QSize(97, 295), 30, 25);
    QCOMPARE(l.yMax, 30);
    QCOMPARE(l.yMin, 265);
    QCOMPARE(l.tubeX, 29);
    QCOMPARE(l.bore, QRect(QPoint(25, 10), QPoint(32, 271)));
    QCOMPARE(l.glass, QRect(QPoint(21, 6), QPoint(36, 280)));
    QCOMPARE(l.bulbCentre, QPoint(29, 280));
    QCOMPARE(l.bulbRadius, 13);
    QCOMPARE(l.axisX, 41);
    QCOMPARE(l.labelX, 69);
    // The bulb stays inside the control.
    QVERIFY(l.bulbCentre.y() + l.bulbRadius < 295);
}

void TestInstrumentGeometry::thermoValueToY_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("y");
    // 50..100 over y 265..30: 4.7 px per unit.
    QTest::newRow("min") << 50.0 << 50.0 << 100.0 << 265;
    QTest::newRow("max") << 100.0 << 50.0 << 100.0 << 30;
    // 70 lies 20 units up: 20 * 4.7 = 94 px, and 265 - 94 = 171.
    QTest::newRow("70") << 70.0 << 50.0 << 100.0 << 171;
    QTest::newRow("75: 117.5 px rounds to even") << 75.0 << 50.0 << 100.0 << 147;
    // Values off the scale are not clamped: 37 gives 265 + 13 * 4.7 = 326.1, rounded to 326, and
    // 120 gives 265 - 329 = -64.
    QTest::newRow("below the scale") << 37.0 << 50.0 << 100.0 << 326;
    QTest::newRow("above the scale") << 120.0 << 50.0 << 100.0 << -64;
    // The offset is held to one million pixels, so 1e300 gives 265 - 1000000.
    QTest::newRow("far off") << 1e300 << 50.0 << 100.0 << 265 - 1000000;
    // An empty scale puts every value at the foot; a reversed scale puts 70 at 0.6 of the way, and
    // 265 - 0.6 * 235 = 124.
    QTest::newRow("max equals min") << 70.0 << 50.0 << 50.0 << 265;
    QTest::newRow("reversed scale") << 70.0 << 100.0 << 50.0 << 124;
}

void TestInstrumentGeometry::thermoValueToY()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, y);
    QCOMPARE(ThermoValueToY(value, min, max, 265, 30), y);
}

void TestInstrumentGeometry::thermoColumnTop_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("top");
    // The column top follows ThermoValueToY over the 265..30 scale for 50..100 and is then held to
    // the bore, rows 10 to 271: 103 gives 15.9, rounded to 16, and 120 gives -64, held at 10.
    QTest::newRow("in range") << 70.0 << 171;
    QTest::newRow("at the top of the scale") << 100.0 << 30;
    QTest::newRow("a little above: still follows") << 103.0 << 16;
    QTest::newRow("far above: tube full") << 120.0 << 10;
    QTest::newRow("at the foot of the scale") << 50.0 << 265;
    // Below the foot, 49 still gives 269.7, rounded to 270, while 37 (326), zero and NaN all give
    // the bore's bottom row 271, an empty tube.
    QTest::newRow("a little below: still follows") << 49.0 << 270;
    QTest::newRow("far below: tube empty") << 37.0 << 271;
    QTest::newRow("zero") << 0.0 << 271;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 271;
}

void TestInstrumentGeometry::thermoColumnTop()
{
    QFETCH(double, value);
    QFETCH(int, top);
    const TThermoLayout l = ThermoLayout(QSize(97, 295), 30, 25);
    QCOMPARE(ThermoColumnTop(l, value, 50, 100), top);
}

void TestInstrumentGeometry::thermoTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<double>>("values");
    // Ticks run from min in steps, and max is added at the end: 50, 70, 90, then 100, as 110 lies
    // beyond.
    QTest::newRow("major") << 50.0 << 100.0 << 20.0 << QList<double>{50, 70, 90, 100};
    QTest::newRow("minor")
        << 50.0 << 100.0 << 4.0 << QList<double>{50, 54, 58, 62, 66, 70, 74, 78, 82, 86, 90, 94, 98, 100};
    // A step that lands on max does not give it twice.
    QTest::newRow("step meets max") << 0.0 << 10.0 << 5.0 << QList<double>{0, 5, 10};
    // A step of zero or less, or one that would give too many ticks (1e-9 over 50 units), leaves
    // only the two ends.
    QTest::newRow("zero step") << 50.0 << 100.0 << 0.0 << QList<double>{50, 100};
    QTest::newRow("negative step") << 50.0 << 100.0 << -4.0 << QList<double>{50, 100};
    QTest::newRow("too many") << 50.0 << 100.0 << 1e-9 << QList<double>{50, 100};
    // A reversed range gives just its two ends in the given order, and an empty range gives a
    // single tick.
    QTest::newRow("max below min") << 100.0 << 50.0 << 20.0 << QList<double>{100, 50};
    QTest::newRow("max equals min") << 50.0 << 50.0 << 20.0 << QList<double>{50};
}

void TestInstrumentGeometry::thermoTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, step);
    QFETCH(QList<double>, values);
    QCOMPARE(ThermoTickValues(min, max, step), values);
}

QTEST_GUILESS_MAIN(TestInstrumentGeometry)
#include "tst_instrumentgeometry.moc"
