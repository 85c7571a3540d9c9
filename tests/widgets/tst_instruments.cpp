// The display's instruments: the panel, the seven-segment digits, the
// direction arrow and the thermometer. Pure text and geometry first, then
// pixels of rendered images and the repaint discipline.
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrdisplay.h"
#include "vrthermometer.h"

#include <QEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

const QColor kFace(133, 152, 124);
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);

QColor At(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

QColor At(const QImage& image, QPointF p)
{
    return At(image, int(std::floor(p.x())), int(std::floor(p.y())));
}

// Sets the default locale for the life of the object.
struct TLocaleScope {
    QLocale saved;
    explicit TLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(saved); }
};

// Counts the paint events a widget receives.
struct TPaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A scenario of the repaint rule: builds a widget, brings it to a starting
// state, then makes one change and returns how many repaints that asked for.
using TScenario = std::function<int()>;

template <class W>
int RepaintsOf(const std::function<void(W&)>& setup, const std::function<void(W&)>& change)
{
    W w;
    w.resize(120, 300);
    setup(w);
    QSignalSpy spy(&w, &TVrGraphicImageControl::repaintRequested);
    change(w);
    return int(spy.count());
}

} // namespace

Q_DECLARE_METATYPE(TScenario)

class TestInstruments : public QObject {
    Q_OBJECT
private slots:
    // Digits: text and geometry.
    void digitText_data();
    void digitText();
    void digitCells_data();
    void digitCells();
    void digitLayoutCellsStayApart();

    // Digits: pixels.
    void digitPixels_data();
    void digitPixels();
    void digitUnlitSegmentsDrawnWhenAsked();
    void digitsTransparent();

    // Arrow.
    void arrowTips_data();
    void arrowTips();
    void arrowPixels_data();
    void arrowPixels();

    // Display panel.
    void displayShadowLines_data();
    void displayShadowLines();
    void displayPixels();

    // Thermometer.
    void thermoConfiguration();
    void thermoLayout();
    void thermoValueToY_data();
    void thermoValueToY();
    void thermoColumnTop_data();
    void thermoColumnTop();
    void thermoTicks_data();
    void thermoTicks();
    void thermoLabels_data();
    void thermoLabels();
    void thermoColumnPixels_data();
    void thermoColumnPixels();
    void thermoScalePixels();
    void thermoMarkers();
    void thermoPeaks();

    // Repaints only when what is shown changes.
    void repaints_data();
    void repaints();
    void paintEventsFollowRequests();
};

// ---------------------------------------------------------------- digits

void TestInstruments::digitText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    QTest::newRow("zero") << 0.0 << 5 << 2 << true << "000.00";
    QTest::newRow("half") << 0.5 << 5 << 2 << true << "000.50";
    QTest::newRow("rounded up") << 12.346 << 5 << 2 << true << "012.35";
    QTest::newRow("board maximum 65535 um") << 65535 / 1000.0 << 5 << 2 << true << "065.54";
    QTest::newRow("just below a half") << 65.5349 << 5 << 2 << true << "065.53";
    QTest::newRow("largest that fits") << 999.994 << 5 << 2 << true << "999.99";
    QTest::newRow("rounds past the digits") << 999.995 << 5 << 2 << true << "---.--";
    QTest::newRow("does not fit") << 123456.0 << 5 << 2 << true << "---.--";
    QTest::newRow("huge") << 1e300 << 5 << 2 << true << "---.--";
    QTest::newRow("tiny") << 1e-300 << 5 << 2 << true << "000.00";
    QTest::newRow("infinity") << inf << 5 << 2 << true << "---.--";
    QTest::newRow("nan") << nan << 5 << 2 << true << "---.--";
    QTest::newRow("blanks for zero") << 0.0 << 5 << 2 << false << "  0.00";
    QTest::newRow("blanks") << 12.346 << 5 << 2 << false << " 12.35";
    QTest::newRow("negative") << -1.5 << 5 << 2 << true << "-01.50";
    QTest::newRow("negative, blanks") << -1.5 << 5 << 2 << false << " -1.50";
    QTest::newRow("negative rounding to zero") << -0.001 << 5 << 2 << true << "000.00";
    QTest::newRow("negative too long") << -1000.0 << 5 << 2 << true << "---.--";
    QTest::newRow("no decimals, half away from zero") << 7.5 << 3 << 0 << true << "008";
    QTest::newRow("no decimals, two and a half") << 2.5 << 3 << 0 << true << "003";
    QTest::newRow("decimals kept below digits") << 0.12345 << 5 << 5 << true << "0.1235";
    QTest::newRow("one digit") << 7.0 << 1 << 0 << true << "7";
}

void TestInstruments::digitText()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(int, decimals);
    QFETCH(bool, leadingZero);
    QFETCH(QString, text);
    QCOMPARE(DigitGroupText(value, digits, decimals, leadingZero), text);
}

void TestInstruments::digitCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<unsigned>>("segments");
    QTest::addColumn<QList<bool>>("points");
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

    QTest::newRow("012.35") << "012.35" << QList<unsigned>{zero, one, two, three, five}
                            << QList<bool>{false, false, true, false, false};
    QTest::newRow("dashes and blanks") << " -8.--" << QList<unsigned>{0, bits({sgG}), eight, bits({sgG}), bits({sgG})}
                                       << QList<bool>{false, false, true, false, false};
    QTest::newRow("point first") << ".5" << QList<unsigned>{0, five} << QList<bool>{true, false};
}

void TestInstruments::digitCells()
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

void TestInstruments::digitLayoutCellsStayApart()
{
    // The display's group: 873 x 272, five cells of 174.6 px.
    const TDigitGroupLayout l = DigitGroupLayout(QSize(873, 272), 5);
    QCOMPARE(l.cellWidth, 174.6);
    QVERIFY(l.width > 100);
    QVERIFY(l.height > 230);
    for (int cell = 0; cell < 5; ++cell) {
        const QRectF cellRect(cell * l.cellWidth, 0, l.cellWidth, 272);
        QVector<QPolygonF> shapes;
        for (int s = 0; s < SegmentCount; ++s)
            shapes.append(l.Segment(cell, TSegment(s)));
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
    QVERIFY(point.left() > l.SegmentCentre(2, sgC).x());
    QCOMPARE(point.bottom(), l.top + l.height);
}

void TestInstruments::digitPixels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("segment"); // -1: the decimal point
    QTest::addColumn<bool>("lit");

    // 12.346 reads 012.35.
    QTest::newRow("0: top lit") << 12.346 << 0 << int(sgA) << true;
    QTest::newRow("0: middle unlit") << 12.346 << 0 << int(sgG) << false;
    QTest::newRow("1: upper right lit") << 12.346 << 1 << int(sgB) << true;
    QTest::newRow("1: top unlit") << 12.346 << 1 << int(sgA) << false;
    QTest::newRow("1: point unlit") << 12.346 << 1 << -1 << false;
    QTest::newRow("2: point lit") << 12.346 << 2 << -1 << true;
    QTest::newRow("2: lower left lit") << 12.346 << 2 << int(sgE) << true;
    QTest::newRow("5: upper right unlit") << 12.346 << 4 << int(sgB) << false;
    QTest::newRow("5: upper left lit") << 12.346 << 4 << int(sgF) << true;
    QTest::newRow("overflow: middle lit") << 123456.0 << 0 << int(sgG) << true;
    QTest::newRow("overflow: top unlit") << 123456.0 << 0 << int(sgA) << false;
}

void TestInstruments::digitPixels()
{
    QFETCH(double, value);
    QFETCH(int, cell);
    QFETCH(int, segment);
    QFETCH(bool, lit);

    // The group on the display face, as the console places it.
    TVrDisplay display;
    display.resize(977, 364);
    TVrDigitGroup digits(&display);
    digits.setGeometry(24, 65, 873, 272);
    digits.SetValue(value);
    const QImage image = display.grab().toImage();

    const TDigitGroupLayout l = DigitGroupLayout(digits.size(), 5);
    const QPointF at = (segment < 0 ? l.Point(cell).center() : l.SegmentCentre(cell, TSegment(segment)))
                       + QPointF(24, 65);
    QCOMPARE(At(image, at), lit ? kBlue : kFace);
}

void TestInstruments::digitUnlitSegmentsDrawnWhenAsked()
{
    TVrDigitGroup digits;
    digits.resize(873, 272);
    digits.SetValue(12.346);
    digits.SetOnlyLitSegments(false);
    digits.SetUnlitColor(VrRGB(120, 138, 112));
    const QImage image = digits.Render();
    const TDigitGroupLayout l = DigitGroupLayout(digits.size(), 5);
    QCOMPARE(At(image, l.SegmentCentre(1, sgA)), QColor(120, 138, 112));
    QCOMPARE(At(image, l.Point(1).center()), QColor(120, 138, 112));
    QCOMPARE(At(image, l.SegmentCentre(1, sgB)), kBlue);
}

void TestInstruments::digitsTransparent()
{
    TVrDigitGroup digits;
    digits.resize(873, 272);
    QVERIFY(digits.Transparent());
    const QImage image = digits.Render();
    const TDigitGroupLayout l = DigitGroupLayout(digits.size(), 5);
    // Between the cells and inside an unlit segment nothing is drawn at all.
    QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(image.pixel(l.SegmentCentre(0, sgG).toPoint())), 0);
    QCOMPARE(At(image, l.SegmentCentre(0, sgA)), kBlue);

    // Not transparent: the background is the group's Color.
    digits.SetTransparent(false);
    const QImage opaque = digits.Render();
    QCOMPARE(At(opaque, 1, 1), kFace);
    QCOMPARE(At(opaque, l.SegmentCentre(0, sgG)), kFace);
}

// ---------------------------------------------------------------- arrow

void TestInstruments::arrowTips_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPointF>("tip");
    // 57 x 56: margin 4.48, box 4.48..52.52 across, 4.48..51.52 down.
    QTest::newRow("up") << int(TVrArrow::pdUp) << QPointF(28.5, 4.48);
    QTest::newRow("down") << int(TVrArrow::pdDown) << QPointF(28.5, 51.52);
    QTest::newRow("left") << int(TVrArrow::pdLeft) << QPointF(4.48, 28.0);
    QTest::newRow("right") << int(TVrArrow::pdRight) << QPointF(52.52, 28.0);
}

void TestInstruments::arrowTips()
{
    QFETCH(int, direction);
    QFETCH(QPointF, tip);
    const TArrowLayout l = ArrowLayout(QSize(57, 56), TVrArrow::TVrArrowDirection(direction));
    QCOMPARE(l.outline.size(), 7);
    QCOMPARE(l.outline.first().x(), tip.x());
    QCOMPARE(l.outline.first().y(), tip.y());
    QVERIFY(l.box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(l.outline.boundingRect()));
    QVERIFY(l.outline.containsPoint(l.head, Qt::OddEvenFill));
    QVERIFY(l.outline.containsPoint(l.shaft, Qt::OddEvenFill));
}

void TestInstruments::arrowPixels_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("headAtTop");
    QTest::newRow("as it starts: up, inactive") << -1 << false << kLime << true;
    QTest::newRow("up, inactive") << int(TVrArrow::pdUp) << false << kLime << true;
    QTest::newRow("down, active") << int(TVrArrow::pdDown) << true << kBlue << false;
    QTest::newRow("down, inactive") << int(TVrArrow::pdDown) << false << kLime << false;
    QTest::newRow("up, active") << int(TVrArrow::pdUp) << true << kBlue << true;
}

void TestInstruments::arrowPixels()
{
    QFETCH(int, direction);
    QFETCH(bool, active);
    QFETCH(QColor, colour);
    QFETCH(bool, headAtTop);

    TVrArrow arrow;
    arrow.resize(57, 56);
    if (direction >= 0) {
        arrow.SetDirection(TVrArrow::TVrArrowDirection(direction));
        arrow.SetActive(active);
    }
    const QImage image = arrow.Render();
    // The shaft's middle column.
    QCOMPARE(At(image, 28, 20), colour);
    QCOMPARE(At(image, 28, 36), colour);
    // x 14 lies inside the head, 4 px outside the shaft.
    QCOMPARE(At(image, 14, 22), headAtTop ? colour : kFace);
    QCOMPARE(At(image, 14, 34), headAtTop ? kFace : colour);
    // The margin shows the background.
    QCOMPARE(At(image, 1, 1), kFace);
    QCOMPARE(At(image, 55, 54), kFace);
}

// ---------------------------------------------------------------- display panel

void TestInstruments::displayShadowLines_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QLine>("horizontal0");
    QTest::addColumn<QLine>("vertical0");
    QTest::addColumn<QLine>("horizontal3");
    const QSize s(977, 364);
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

void TestInstruments::displayShadowLines()
{
    QFETCH(int, location);
    QFETCH(QLine, horizontal0);
    QFETCH(QLine, vertical0);
    QFETCH(QLine, horizontal3);
    const auto lines = DisplayShadowLines(QSize(977, 364), 4, TVrDisplay::TVrShadowLocation(location));
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0].line, horizontal0);
    QCOMPARE(lines[1].line, vertical0);
    QCOMPARE(lines[6].line, horizontal3);
    QCOMPARE(lines[6].depth, 3);
    QVERIFY(DisplayShadowLines(QSize(977, 364), 0, TVrDisplay::slTopLeft).isEmpty());
    QCOMPARE(DisplayShadowLines(QSize(3, 2), 4, TVrDisplay::slTopLeft).size(), 4);
}

void TestInstruments::displayPixels()
{
    TVrDisplay display;
    display.resize(977, 364);
    const QImage image = display.Render();
    const QColor shadow(102, 119, 94);
    // Shadow along the top and left, fading into the face.
    QCOMPARE(At(image, 0, 0), shadow);
    QCOMPARE(At(image, 500, 0), shadow);
    QCOMPARE(At(image, 0, 200), shadow);
    QCOMPARE(At(image, 1, 200), QColor(112, 130, 104));
    QCOMPARE(At(image, 500, 2), QColor(123, 141, 114));
    QCOMPARE(At(image, 3, 200), kFace);
    // Face elsewhere, the bottom and right edges included.
    QCOMPARE(At(image, 500, 200), kFace);
    QCOMPARE(At(image, 976, 363), kFace);
    QCOMPARE(At(image, 976, 100), kFace);
    QCOMPARE(At(image, 500, 363), kFace);
}

// ---------------------------------------------------------------- thermometer

void TestInstruments::thermoConfiguration()
{
    TvrThermoMeter meter;
    ConfigureThermoMeter(meter);
    QCOMPARE(meter.Min(), 50.0);
    QCOMPARE(meter.Max(), 100.0);
    QCOMPARE(meter.Step(), 20.0);
    QCOMPARE(meter.SmallStep(), 4.0);
    QCOMPARE(meter.Offset(), 30);
    QCOMPARE(meter.HeightMax(), 25);
    QCOMPARE(meter.HeightMin(), 4);
    QCOMPARE(meter.ScaleColor(), clBlack);
    QCOMPARE(meter.FormatText(), QStringLiteral("%s"));
    QVERIFY(!meter.SetPointVisible());
    QVERIFY(!meter.PeakMinVisible());
    QVERIFY(!meter.PeakMaxVisible());
    QVERIFY(!meter.ValueMarkerVisible());
    QCOMPARE(meter.Value(), 100.0);
    QCOMPARE(meter.PeakMin(), 100.0);
    QCOMPARE(meter.PeakMax(), 100.0);
    QCOMPARE(meter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(meter.font().pixelSize(), 13);
    QCOMPARE(meter.FontColor(), clBlack);
    // The properties are reachable by name, as a window configuring it would.
    QCOMPARE(meter.property("SmallStep").toDouble(), 4.0);
    QCOMPARE(meter.property("HeightMax").toInt(), 25);
}

void TestInstruments::thermoLayout()
{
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

void TestInstruments::thermoValueToY_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("y");
    // 50..100 over y 265..30: 4.7 px per unit.
    QTest::newRow("min") << 50.0 << 50.0 << 100.0 << 265;
    QTest::newRow("max") << 100.0 << 50.0 << 100.0 << 30;
    QTest::newRow("70") << 70.0 << 50.0 << 100.0 << 171;
    QTest::newRow("75: 117.5 px rounds to even") << 75.0 << 50.0 << 100.0 << 147;
    QTest::newRow("below the scale") << 37.0 << 50.0 << 100.0 << 326;
    QTest::newRow("above the scale") << 120.0 << 50.0 << 100.0 << -64;
    QTest::newRow("far off") << 1e300 << 50.0 << 100.0 << 265 - 1000000;
    QTest::newRow("max equals min") << 70.0 << 50.0 << 50.0 << 265;
    QTest::newRow("reversed scale") << 70.0 << 100.0 << 50.0 << 124;
}

void TestInstruments::thermoValueToY()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, y);
    QCOMPARE(ThermoValueToY(value, min, max, 265, 30), y);
}

void TestInstruments::thermoColumnTop_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("top");
    QTest::newRow("in range") << 70.0 << 171;
    QTest::newRow("at the top of the scale") << 100.0 << 30;
    QTest::newRow("a little above: still follows") << 103.0 << 16;
    QTest::newRow("far above: tube full") << 120.0 << 10;
    QTest::newRow("at the foot of the scale") << 50.0 << 265;
    QTest::newRow("a little below: still follows") << 49.0 << 270;
    QTest::newRow("far below: tube empty") << 37.0 << 271;
    QTest::newRow("zero") << 0.0 << 271;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 271;
}

void TestInstruments::thermoColumnTop()
{
    QFETCH(double, value);
    QFETCH(int, top);
    const TThermoLayout l = ThermoLayout(QSize(97, 295), 30, 25);
    QCOMPARE(ThermoColumnTop(l, value, 50, 100), top);
}

void TestInstruments::thermoTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("major") << 50.0 << 100.0 << 20.0 << QList<double>{50, 70, 90, 100};
    QTest::newRow("minor")
        << 50.0 << 100.0 << 4.0 << QList<double>{50, 54, 58, 62, 66, 70, 74, 78, 82, 86, 90, 94, 98, 100};
    QTest::newRow("step meets max") << 0.0 << 10.0 << 5.0 << QList<double>{0, 5, 10};
    QTest::newRow("zero step") << 50.0 << 100.0 << 0.0 << QList<double>{50, 100};
    QTest::newRow("negative step") << 50.0 << 100.0 << -4.0 << QList<double>{50, 100};
    QTest::newRow("too many") << 50.0 << 100.0 << 1e-9 << QList<double>{50, 100};
    QTest::newRow("max below min") << 100.0 << 50.0 << 20.0 << QList<double>{100, 50};
    QTest::newRow("max equals min") << 50.0 << 50.0 << 20.0 << QList<double>{50};
}

void TestInstruments::thermoTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, step);
    QFETCH(QList<double>, values);
    QCOMPARE(ThermoTickValues(min, max, step), values);
}

void TestInstruments::thermoLabels_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale comma(QLocale::German, QLocale::Germany);
    QTest::newRow("plain") << point << 70.0 << 0 << "%s" << "70";
    QTest::newRow("decimals, point") << point << 70.0 << 1 << "%s" << "70.0";
    QTest::newRow("decimals, comma") << comma << 70.0 << 1 << "%s" << "70,0";
    QTest::newRow("no thousands separator") << comma << 1000.0 << 0 << "%s" << "1000";
    QTest::newRow("text around") << point << 90.0 << 0 << "%s °C" << "90 °C";
    QTest::newRow("no place for the number") << point << 90.0 << 0 << "deg" << "deg";
}

void TestInstruments::thermoLabels()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    QFETCH(QString, text);
    TLocaleScope scope(locale);
    QCOMPARE(ThermoLabelText(value, decimals, format), text);
}

void TestInstruments::thermoColumnPixels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("top"); // first red row of the column at the tube's centre
    QTest::newRow("in range: 70") << 70.0 << 171;
    QTest::newRow("below the scale: 37") << 37.0 << 271;
    QTest::newRow("above the scale: 120") << 120.0 << 10;
    QTest::newRow("as configured: 100") << 100.0 << 30;
}

void TestInstruments::thermoColumnPixels()
{
    QFETCH(double, value);
    QFETCH(int, top);
    TvrThermoMeter meter;
    meter.resize(97, 295);
    ConfigureThermoMeter(meter);
    meter.SetValue(value);
    const QImage image = meter.Render();
    const int x = 29;
    QCOMPARE(At(image, x, top), kRed);
    QCOMPARE(At(image, x, (top + 271) / 2), kRed);
    if (top > 10)
        QVERIFY(At(image, x, top - 1) != kRed); // empty bore above the column
    // The mercury in the bulb is always there.
    const QColor bulb = At(image, x, 282);
    QVERIFY2(bulb.red() > 150 && bulb.green() < 80 && bulb.blue() < 80, qPrintable(bulb.name()));
    // Below the scale the 50 mark shows empty glass, above it the top does.
    if (value < 50)
        QVERIFY(At(image, x, 265) != kRed);
    if (value > 100)
        QCOMPARE(At(image, x, 20), kRed);
}

void TestInstruments::thermoScalePixels()
{
    TvrThermoMeter meter;
    meter.resize(97, 295);
    ConfigureThermoMeter(meter);
    const QImage image = meter.Render();
    const QColor black(0, 0, 0);
    // Axis at x 41 from y 30 to 265.
    QCOMPARE(At(image, 41, 30), black);
    QCOMPARE(At(image, 41, 150), black);
    QCOMPARE(At(image, 41, 265), black);
    // Major ticks (25 px) at 50, 70, 90, 100; minor (4 px) at 54, ..., 98.
    for (int y : {265, 171, 77, 30})
        QCOMPARE(At(image, 41 + 25, y), black);
    QCOMPARE(At(image, 41 + 4, 246), black);   // 54
    QVERIFY(At(image, 41 + 6, 246) != black);  // a minor tick is short
    QVERIFY(At(image, 41 + 25, 246) != black);
    // Labels right of the major ticks: something dark next to each.
    for (int y : {265, 171, 77, 30}) {
        bool ink = false;
        for (int x = 69; x < 97 && !ink; ++x)
            for (int dy = -4; dy <= 4 && !ink; ++dy)
                ink = At(image, x, y + dy).lightness() < 100;
        QVERIFY2(ink, qPrintable(QString("label at %1").arg(y)));
    }
    // Transparent around the instrument.
    QCOMPARE(qAlpha(image.pixel(5, 150)), 0);
    QCOMPARE(qAlpha(image.pixel(60, 5)), 0);
}

void TestInstruments::thermoMarkers()
{
    TvrThermoMeter meter;
    meter.resize(97, 295);
    ConfigureThermoMeter(meter);
    meter.SetValue(70);
    // As configured no marker shows left of the tube.
    QImage image = meter.Render();
    for (int y = 0; y < 262; ++y)
        for (int x = 0; x < 20; ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    // A shown value marker points at the column top.
    meter.SetValueMarkerVisible(true);
    image = meter.Render();
    QCOMPARE(At(image, 15, 171), QColor(0, 0, 0));
    QCOMPARE(qAlpha(image.pixel(15, 150)), 0);
}

void TestInstruments::thermoPeaks()
{
    TvrThermoMeter meter;
    ConfigureThermoMeter(meter);
    for (double v : {37.0, 80.0, 120.0, 60.0})
        meter.SetValue(v);
    QCOMPARE(meter.PeakMin(), 37.0);
    QCOMPARE(meter.PeakMax(), 120.0);
    meter.ResetPeaks();
    QCOMPARE(meter.PeakMin(), 60.0);
    QCOMPARE(meter.PeakMax(), 60.0);
    // Values set while the window loads its settings are not measurements.
    meter.SetLoading(true);
    meter.SetValue(10);
    meter.SetLoading(false);
    QCOMPARE(meter.PeakMin(), 60.0);
}

// ---------------------------------------------------------------- repaints

void TestInstruments::repaints_data()
{
    QTest::addColumn<TScenario>("scenario");
    QTest::addColumn<int>("repaints");

    using D = TVrDigitGroup;
    using A = TVrArrow;
    using T = TvrThermoMeter;
    using P = TVrDisplay;
    auto digits = [](std::function<void(D&)> s, std::function<void(D&)> c) {
        return TScenario([=] { return RepaintsOf<D>(s, c); });
    };
    auto arrow = [](std::function<void(A&)> s, std::function<void(A&)> c) {
        return TScenario([=] { return RepaintsOf<A>(s, c); });
    };
    auto thermo = [](std::function<void(T&)> s, std::function<void(T&)> c) {
        return TScenario([=] { return RepaintsOf<T>(s, c); });
    };
    auto panel = [](std::function<void(P&)> s, std::function<void(P&)> c) {
        return TScenario([=] { return RepaintsOf<P>(s, c); });
    };
    auto none = [](auto&) {};

    QTest::newRow("digits: same value") << digits(none, [](D& d) { d.SetValue(0); }) << 0;
    QTest::newRow("digits: new value, same digits")
        << digits([](D& d) { d.SetValue(12.346); }, [](D& d) { d.SetValue(12.349); }) << 0;
    QTest::newRow("digits: new digits")
        << digits([](D& d) { d.SetValue(12.346); }, [](D& d) { d.SetValue(12.356); }) << 1;
    QTest::newRow("digits: nan twice")
        << digits([](D& d) { d.SetValue(std::nan("")); }, [](D& d) { d.SetValue(std::nan("")); }) << 0;
    QTest::newRow("digits: same settings") << digits(none, [](D& d) {
        d.SetDigits(5);
        d.SetDecimals(2);
        d.SetLeadingZero(true);
        d.SetLitColor(VrRGB(0, 0, 255));
        d.SetOnlyLitSegments(true);
        d.SetTransparent(true);
    }) << 0;
    QTest::newRow("digits: unlit colour, unlit not drawn")
        << digits(none, [](D& d) { d.SetUnlitColor(VrRGB(1, 2, 3)); }) << 0;
    QTest::newRow("digits: unlit colour, unlit drawn")
        << digits([](D& d) { d.SetOnlyLitSegments(false); }, [](D& d) { d.SetUnlitColor(VrRGB(1, 2, 3)); }) << 1;
    QTest::newRow("digits: leading zero off") << digits(none, [](D& d) { d.SetLeadingZero(false); }) << 1;

    QTest::newRow("arrow: same state") << arrow(none, [](A& a) {
        a.SetDirection(TVrArrow::pdUp);
        a.SetActive(false);
        a.SetInactiveColor(VrRGB(0, 255, 0));
    }) << 0;
    QTest::newRow("arrow: turn down") << arrow(none, [](A& a) { a.SetDirection(TVrArrow::pdDown); }) << 1;
    QTest::newRow("arrow: activate") << arrow(none, [](A& a) { a.SetActive(true); }) << 1;
    QTest::newRow("arrow: down and active")
        << arrow(none, [](A& a) { a.SetDirection(TVrArrow::pdDown); a.SetActive(true); }) << 2;
    QTest::newRow("arrow: colour of the state not shown")
        << arrow(none, [](A& a) { a.SetActiveColor(VrRGB(9, 9, 9)); }) << 0;

    auto configured = [](T& t) {
        t.resize(97, 295);
        ConfigureThermoMeter(t);
    };
    QTest::newRow("thermo: configure once") << thermo([](T& t) { t.resize(97, 295); }, [](T& t) {
        ConfigureThermoMeter(t);
    }) << 1;
    QTest::newRow("thermo: same value") << thermo(configured, [](T& t) { t.SetValue(100); }) << 0;
    QTest::newRow("thermo: same pixel")
        << thermo([=](T& t) { configured(t); t.SetValue(70); }, [](T& t) { t.SetValue(70.1); }) << 0;
    QTest::newRow("thermo: new pixel")
        << thermo([=](T& t) { configured(t); t.SetValue(70); }, [](T& t) { t.SetValue(80); }) << 1;
    QTest::newRow("thermo: both below the tube")
        << thermo([=](T& t) { configured(t); t.SetValue(20); }, [](T& t) { t.SetValue(37); }) << 0;
    QTest::newRow("thermo: both above the tube")
        << thermo([=](T& t) { configured(t); t.SetValue(130); }, [](T& t) { t.SetValue(140); }) << 0;
    QTest::newRow("thermo: peak moves, marker hidden")
        << thermo([=](T& t) { configured(t); t.SetValue(37); }, [](T& t) { t.SetValue(20); }) << 0;
    QTest::newRow("thermo: peaks reset, marker hidden")
        << thermo([=](T& t) { configured(t); t.SetValue(60); }, [](T& t) { t.ResetPeaks(); }) << 0;
    QTest::newRow("thermo: peaks reset, marker shown") << thermo([=](T& t) {
        configured(t);
        t.SetPeakMaxVisible(true);
        t.SetValue(60);
    }, [](T& t) { t.ResetPeaks(); }) << 1;
    QTest::newRow("thermo: same scale") << thermo(configured, [](T& t) {
        t.SetMin(50);
        t.SetMax(100);
        t.SetStep(20);
        t.SetSmallStep(4);
        t.SetOffset(30);
        t.SetHeightMax(25);
        t.SetHeightMin(4);
        t.SetScaleColor(clBlack);
        t.SetFormatText(QStringLiteral("%s"));
        t.SetValueMarkerVisible(false);
    }) << 0;
    QTest::newRow("thermo: new step") << thermo(configured, [](T& t) { t.SetStep(10); }) << 1;

    QTest::newRow("panel: same settings") << panel(none, [](P& p) {
        p.SetColor(VrRGB(133, 152, 124));
        p.SetShadowColor1(VrRGB(102, 119, 94));
        p.SetShadowWidth(4);
        p.SetShadowLocation(TVrDisplay::slTopLeft);
    }) << 0;
    QTest::newRow("panel: new shadow") << panel(none, [](P& p) { p.SetShadowWidth(6); }) << 1;
}

void TestInstruments::repaints()
{
    QFETCH(TScenario, scenario);
    QFETCH(int, repaints);
    QCOMPARE(scenario(), repaints);
}

void TestInstruments::paintEventsFollowRequests()
{
    // On screen, a repaint request is one paint event; a no-op set is none.
    TVrDisplay display;
    display.resize(977, 364);
    TVrDigitGroup digits(&display);
    digits.setGeometry(24, 65, 873, 272);
    TVrArrow arrow(&display);
    arrow.setGeometry(903, 61, 57, 56);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    QTest::qWait(50); // let the first paint settle

    TPaintCounter digitPaints;
    TPaintCounter arrowPaints;
    digits.installEventFilter(&digitPaints);
    arrow.installEventFilter(&arrowPaints);

    for (int i = 0; i < 5; ++i) {
        digits.SetValue(0.0);
        arrow.SetDirection(TVrArrow::pdUp);
        arrow.SetActive(false);
    }
    QCoreApplication::processEvents();
    QCOMPARE(digitPaints.count, 0);
    QCOMPARE(arrowPaints.count, 0);

    digits.SetValue(0.5);
    arrow.SetActive(true);
    QTRY_VERIFY(digitPaints.count >= 1);
    QTRY_VERIFY(arrowPaints.count >= 1);
}

QTEST_MAIN(TestInstruments)
#include "tst_instruments.moc"
