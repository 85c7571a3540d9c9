// SPDX-License-Identifier: GPL-3.0-or-later
// The display's instruments on screen: the seven-segment digits, the
// direction arrow, the display panel and the thermometer, checked on the
// pixels of rendered images, and the repaint discipline (a repaint only
// when what is shown changes). Their text and geometry without a widget are
// in tst_instrumentgeometry and tst_numberformat.
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrdisplay.h"
#include "vrthermometer.h"

#include <QEvent>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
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

// The thermometer these tests draw, scaled as the display panel shows it:
// 50 to 100, major step 20, minor step 4, offset 30, ticks 25 and 4 px,
// black scale, label "%s", no markers, value 100 with the peaks reset to it,
// labels in Arial 13 px black; all of it in one update bracket.
void SetUpThermometer(TvrThermoMeter& meter)
{
    meter.BeginUpdate();
    meter.SetMin(50);
    meter.SetMax(100);
    meter.SetStep(20);
    meter.SetSmallStep(4);
    meter.SetOffset(30);
    meter.SetHeightMax(25);
    meter.SetHeightMin(4);
    meter.SetScaleColor(clBlack);
    meter.SetFormatText(QStringLiteral("%s"));
    meter.SetSetPointVisible(false);
    meter.SetPeakMinVisible(false);
    meter.SetPeakMaxVisible(false);
    meter.SetValueMarkerVisible(false);
    meter.SetValue(100);
    meter.ResetPeaks();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    meter.setFont(font);
    meter.SetFontColor(clBlack);
    meter.EndUpdate();
}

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
    // Digits.
    void digitPixels_data();
    void digitPixels();
    void digitUnlitSegmentsDrawnWhenAsked();
    void digitsTransparent();

    // Arrow.
    void arrowPixels_data();
    void arrowPixels();

    // Display panel.
    void displayPixels();

    // Thermometer.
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
    SetUpThermometer(meter);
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
    SetUpThermometer(meter);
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
    SetUpThermometer(meter);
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
    SetUpThermometer(meter);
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
        SetUpThermometer(t);
    };
    QTest::newRow("thermo: set up in one bracket") << thermo([](T& t) { t.resize(97, 295); }, [](T& t) {
        SetUpThermometer(t);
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
