// SPDX-License-Identifier: GPL-3.0-or-later
// The instruments paint scheduled and in part: a change asks for a repaint
// (update(), not an immediate paint), all the changes of one event are
// painted in one pass with one paint per instrument, a change of one digit
// or of the column repaints only that part, and what a part paint leaves on
// the screen is pixel for pixel what a whole paint of the window gives.
#include "vrLineMeter.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrdisplay.h"
#include "vrthermometer.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>

namespace {

const QColor kFace(133, 152, 124);

// Counts the paints of each watched widget and keeps the last area painted.
class TPaintLog : public QObject {
public:
    std::map<const QObject*, int> paints;
    std::map<const QObject*, QRect> lastArea;

    void Watch(QWidget* w) { w->installEventFilter(this); }
    int Total() const
    {
        int n = 0;
        for (const auto& [w, count] : paints)
            n += count;
        return n;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints[o];
            lastArea[o] = static_cast<QPaintEvent*>(e)->rect();
        }
        return false;
    }
};

// A window laid out as the console's display: the digits and the arrow on
// the display face, a thermometer and a line meter beside it on a plain
// face; the transparent instruments lay themselves over the face.
struct TPanel {
    QWidget window;
    TVrDisplay* display = nullptr;
    TVrDigitGroup* digits = nullptr;
    TVrArrow* arrow = nullptr;
    TvrThermoMeter* thermo = nullptr;
    TvrLineMeter* meter = nullptr;

    TPanel()
    {
        window.resize(760, 330);
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, QColor(212, 208, 200));
        window.setPalette(p);
        display = new TVrDisplay(&window);
        display->setGeometry(4, 4, 500, 200);
        digits = new TVrDigitGroup(display);
        digits->setGeometry(12, 30, 420, 140);
        digits->SetBackdrop(kFace);
        arrow = new TVrArrow(display);
        arrow->setGeometry(440, 30, 40, 40);
        thermo = new TvrThermoMeter(&window);
        thermo->setGeometry(520, 10, 97, 295);
        thermo->SetMin(50);
        thermo->SetMax(100);
        thermo->SetOffset(30);
        thermo->SetValue(60);
        thermo->SetPeakMinVisible(true);
        thermo->SetPeakMaxVisible(true);
        thermo->SetBackdrop(QColor(212, 208, 200));
        meter = new TvrLineMeter(&window);
        meter->setGeometry(640, 20, 97, 273);
        meter->Scale()->SetMin(0);
        meter->Scale()->SetMax(10);
        meter->Scale()->SetStep(1);
        meter->Value()->SetVisible(true);
        meter->Value()->SetValue(3);
        meter->PeakMin()->SetValue(3);
        meter->PeakMax()->SetValue(3);
    }

    // What is on the screen now (the window's backing store).
    QImage Screen() const
    {
        return window.windowHandle()->screen()->grabWindow(window.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    }
    // The whole window painted afresh.
    QImage Whole() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

using TChange = std::function<void(TPanel&)>;

} // namespace

Q_DECLARE_METATYPE(TChange)

class TestPartialPaint : public QObject {
    Q_OBJECT
private slots:
    void partPaintsMatchWholePaint_data();
    void partPaintsMatchWholePaint();
    void oneReplyOnePassPerInstrument();
    void oneDigitRepaintsItsCell();
    void columnRepaintsTheBore();
};

void TestPartialPaint::partPaintsMatchWholePaint_data()
{
    QTest::addColumn<TChange>("change");
    QTest::newRow("one digit") << TChange([](TPanel& p) { p.digits->SetValue(0.01); });
    QTest::newRow("every digit") << TChange([](TPanel& p) { p.digits->SetValue(987.65); });
    QTest::newRow("dashes") << TChange([](TPanel& p) { p.digits->SetValue(123456); });
    QTest::newRow("unlit segments shown") << TChange([](TPanel& p) {
        p.digits->SetOnlyLitSegments(false);
        p.digits->SetUnlitColor(VrRGB(120, 140, 110));
        p.digits->SetValue(42.5);
    });
    QTest::newRow("arrow turns") << TChange([](TPanel& p) {
        p.arrow->SetDirection(TVrArrow::pdDown);
        p.arrow->SetActive(true);
    });
    QTest::newRow("column rises, peak follows") << TChange([](TPanel& p) { p.thermo->SetValue(97); });
    QTest::newRow("column falls below the scale") << TChange([](TPanel& p) { p.thermo->SetValue(12); });
    QTest::newRow("meter value and peaks") << TChange([](TPanel& p) {
        p.meter->Value()->SetValue(8.5);
        p.meter->Value()->SetValue(0.5);
    });
    QTest::newRow("meter out of range") << TChange([](TPanel& p) { p.meter->Value()->SetValue(14); });
    QTest::newRow("all at once") << TChange([](TPanel& p) {
        p.digits->SetValue(17.17);
        p.arrow->SetActive(true);
        p.thermo->SetValue(73);
        p.meter->Value()->SetValue(6.2);
    });
}

void TestPartialPaint::partPaintsMatchWholePaint()
{
    QFETCH(TChange, change);
    TPanel panel;
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    TPaintLog log;
    for (QWidget* w : std::initializer_list<QWidget*>{panel.digits, panel.arrow, panel.thermo, panel.meter})
        log.Watch(w);
    change(panel);
    QTRY_VERIFY(log.Total() > 0);
    QTest::qWait(20);
    QCOMPARE(panel.Screen(), panel.Whole());
    // and on from the state reached
    panel.thermo->SetValue(55);
    panel.digits->SetValue(3.5);
    panel.meter->Value()->SetValue(1);
    QTest::qWait(50);
    QCOMPARE(panel.Screen(), panel.Whole());
}

void TestPartialPaint::oneReplyOnePassPerInstrument()
{
    TPanel panel;
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    TPaintLog log;
    for (QWidget* w : std::initializer_list<QWidget*>{panel.digits, panel.arrow, panel.thermo, panel.meter,
                                                       panel.display})
        log.Watch(w);
    // What one measurement changes, each value set as the console sets it.
    panel.digits->SetValue(12.34);
    panel.arrow->SetDirection(TVrArrow::pdDown);
    panel.arrow->SetActive(true);
    panel.thermo->SetValue(80);
    panel.meter->Value()->SetValue(2);
    panel.meter->Value()->SetValue(2.5);
    QCOMPARE(log.Total(), 0); // scheduled, not painted on the spot
    QTRY_COMPARE(log.paints[panel.meter], 1);
    QTest::qWait(50);
    QCOMPARE(log.paints[panel.digits], 1);
    QCOMPARE(log.paints[panel.arrow], 1);
    QCOMPARE(log.paints[panel.thermo], 1);
    QCOMPARE(log.paints[panel.meter], 1);
    // the digits lay themselves over the face: the display is not repainted
    QCOMPARE(log.paints[panel.display], 0);
}

void TestPartialPaint::oneDigitRepaintsItsCell()
{
    TPanel panel;
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    TPaintLog log;
    log.Watch(panel.digits);
    panel.digits->SetValue(0.01); // 000.00 -> 000.01: the last cell alone
    QTRY_COMPARE(log.paints[panel.digits], 1);
    const QRect area = log.lastArea[panel.digits];
    const TDigitGroupLayout l = DigitGroupLayout(panel.digits->size(), panel.digits->Digits());
    QVERIFY2(area.left() >= int(4 * l.cellWidth) - 4, qPrintable(QStringLiteral("left %1").arg(area.left())));
    QVERIFY(area.width() <= int(l.cellWidth) + 8);
}

void TestPartialPaint::columnRepaintsTheBore()
{
    TPanel panel;
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    TPaintLog log;
    log.Watch(panel.thermo);
    panel.thermo->SetPeakMinVisible(false);
    panel.thermo->SetPeakMaxVisible(false);
    QTRY_VERIFY(log.paints[panel.thermo] >= 1);
    log.paints.clear();
    panel.thermo->SetValue(62);
    QTRY_COMPARE(log.paints[panel.thermo], 1);
    const QRect area = log.lastArea[panel.thermo];
    const TThermoLayout l = ThermoLayout(panel.thermo->size(), panel.thermo->Offset(), panel.thermo->HeightMax());
    QVERIFY(area.left() >= l.bore.left() - 1);
    QVERIFY(area.right() <= l.bore.right() + 1);
    QVERIFY(area.height() < panel.thermo->height() / 4);
}

QTEST_MAIN(TestPartialPaint)
#include "tst_partialpaint.moc"
