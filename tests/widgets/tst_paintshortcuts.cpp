// SPDX-License-Identifier: GPL-3.0-or-later
// The cheap ways the display paints give the pixels of the plain ones:
//  - the digits laid over a backdrop paint from pictures of their segments;
//    what they show, on the screen and rendered afresh, is pixel for pixel
//    the backdrop with the group's own whole picture (Render()) over it, at
//    the console's size and at sizes where the pictures cannot be used;
//  - a new value repaints only the segments switched on or off;
//  - the line meter asks for no paint when nothing it shows moves (a new
//    value with the value marker hidden and the peaks where they were), and
//    asks for one when a shown marker moves;
//  - a read-out with a backdrop is opaque and paints what a plain line edit
//    on the same face paints.
#include "advpanel.h"
#include "vrLineMeter.h"
#include "vrdigitgroup.h"
#include "vrreadout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <map>

namespace {

const QColor kFace(133, 152, 124);

// Counts the paints of each watched widget and keeps the region painted.
class TPaintLog : public QObject {
public:
    std::map<const QObject*, int> paints;
    std::map<const QObject*, QRegion> regions;

    void Watch(QWidget* w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints[o];
            regions[o] += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

// What the screen shows of a top-level window now (its backing store).
QImage Screen(QWidget& window)
{
    return window.windowHandle()->screen()->grabWindow(window.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The digits as a whole paint gives them: the backdrop, then the group's own
// transparent picture over it.
QImage Reference(TVrDigitGroup& digits)
{
    QImage expected(digits.size(), QImage::Format_RGB32);
    expected.fill(digits.Backdrop());
    QPainter p(&expected);
    p.drawImage(0, 0, digits.Render());
    p.end();
    return expected;
}

// A window of the face colour with a digit group on it.
struct TDigitsWindow {
    QWidget window;
    TVrDigitGroup* digits = nullptr;

    TDigitsWindow(QSize size, int count, bool onlyLit)
    {
        window.resize(size + QSize(20, 20));
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, kFace);
        window.setPalette(p);
        digits = new TVrDigitGroup(&window);
        digits->setGeometry(QRect(QPoint(10, 10), size));
        digits->SetDigits(count);
        digits->SetOnlyLitSegments(onlyLit);
        digits->SetUnlitColor(VrRGB(120, 140, 110));
        digits->SetBackdrop(kFace);
    }
    QImage OnScreen() { return Screen(window).copy(digits->geometry()); }
};

} // namespace

class TestPaintShortcuts : public QObject {
    Q_OBJECT
private slots:
    void digitsMatchWholePicture_data();
    void digitsMatchWholePicture();
    void digitsRepaintSwitchedSegments();
    void meterPaintsOnlyWhatMoves();
    void meterHiddenValueOnScreen();
    void readOutMatchesLineEdit();
};

void TestPaintShortcuts::digitsMatchWholePicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("onlyLit");
    QTest::addColumn<QList<double>>("values");

    const QList<double> sweep{0, 0.01, 12.346, 65.535, 88.88, 7.5, 123456, -1.5, 40.04, 0};
    QTest::newRow("console's digits") << QSize(873, 272) << 5 << true << sweep;
    QTest::newRow("unlit segments drawn") << QSize(873, 272) << 5 << false << sweep;
    QTest::newRow("small group") << QSize(120, 40) << 5 << true << sweep;
    QTest::newRow("odd size, three digits") << QSize(301, 97) << 3 << true << QList<double>{1.5, 9.9, 0.1, 88};
    // Segments so close that their smoothed edges share pixels: the
    // group paints its outlines instead.
    QTest::newRow("crowded") << QSize(40, 9) << 5 << true << QList<double>{8.88, 1.11, 0};
}

void TestPaintShortcuts::digitsMatchWholePicture()
{
    QFETCH(QSize, size);
    QFETCH(int, count);
    QFETCH(bool, onlyLit);
    QFETCH(QList<double>, values);
    TDigitsWindow w(size, count, onlyLit);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTest::qWait(20);
    QCOMPARE(w.OnScreen(), Reference(*w.digits));
    for (double v : values) {
        w.digits->SetValue(v);
        QTest::qWait(20);
        QCOMPARE(w.OnScreen(), Reference(*w.digits)); // repainted in part
        QCOMPARE(w.digits->grab().toImage().convertToFormat(QImage::Format_RGB32), Reference(*w.digits));
    }
}

void TestPaintShortcuts::digitsRepaintSwitchedSegments()
{
    TDigitsWindow w(QSize(873, 272), 5, true);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TPaintLog log;
    log.Watch(w.digits);
    w.digits->SetValue(0.08); // 000.00 -> 000.08: segment g of the last cell alone
    QTRY_COMPARE(log.paints[w.digits], 1);
    const TDigitGroupLayout l = DigitGroupLayout(w.digits->size(), 5);
    const QRect g = l.Segment(4, sgG).boundingRect().toAlignedRect();
    const QRegion painted = log.regions[w.digits];
    QVERIFY(painted.contains(g.center()));
    QVERIFY(!painted.contains(l.SegmentCentre(4, sgA).toPoint())); // lit before and after
    QVERIFY(painted.boundingRect().height() < g.height() + 8);
    QCOMPARE(w.OnScreen(), Reference(*w.digits));
}

void TestPaintShortcuts::meterPaintsOnlyWhatMoves()
{
    QWidget window;
    window.resize(200, 300);
    auto* meter = new TvrLineMeter(&window);
    meter->setGeometry(10, 10, 97, 273);
    meter->Scale()->SetMin(0);
    meter->Scale()->SetMax(10);
    meter->Scale()->SetStep(1);
    meter->Value()->SetVisible(false);
    meter->PeakMin()->SetShape(voTriangle);
    meter->PeakMax()->SetShape(voTriangle);
    meter->PeakMin()->SetValue(2);
    meter->PeakMax()->SetValue(8);
    meter->Value()->SetValue(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);

    QSignalSpy repaints(meter, &TVrGraphicImageControl::repaintRequested);
    meter->Value()->SetValue(3);
    meter->Value()->SetValue(7.5);
    QCOMPARE(repaints.count(), 0); // hidden value, peaks stay
    meter->Value()->SetValue(9); // PeakMax follows
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(meter->PeakMax()->Value(), 9.0);
    QTest::qWait(20);
    meter->Value()->SetVisible(true); // shown: now every move is seen
    QCOMPARE(repaints.count(), 2);
    QTest::qWait(20);
    meter->Value()->SetValue(4);
    QCOMPARE(repaints.count(), 3);
}

void TestPaintShortcuts::meterHiddenValueOnScreen()
{
    QWidget window;
    window.resize(200, 300);
    window.setAutoFillBackground(true);
    auto* meter = new TvrLineMeter(&window);
    meter->setGeometry(10, 10, 97, 273);
    meter->Scale()->SetMin(0);
    meter->Scale()->SetMax(10);
    meter->Scale()->SetStep(1);
    meter->Value()->SetVisible(false);
    meter->PeakMin()->SetShape(voTriangle);
    meter->PeakMax()->SetShape(voTriangle);
    meter->PeakMin()->SetValue(5);
    meter->PeakMax()->SetValue(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (double v : {4.0, 6.0, 5.5, 1.0, 9.5, 3.0}) {
        meter->Value()->SetValue(v);
        QTest::qWait(20);
        QCOMPARE(Screen(window), window.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    meter->Value()->SetVisible(true);
    meter->Value()->SetValue(2);
    QTest::qWait(20);
    QCOMPARE(Screen(window), window.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void TestPaintShortcuts::readOutMatchesLineEdit()
{
    TAdvPanel panel;
    panel.resize(300, 120);
    panel.SetCaptionHeight(20);
    panel.SetFaceColor(QColor(212, 208, 200));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(24);
    const auto setUp = [&](QLineEdit* e, int x) {
        e->setFocusPolicy(Qt::NoFocus); // a focused edit has a frame of its own
        e->setReadOnly(true);
        e->setGeometry(x, 50, 113, 37);
        e->setFont(font);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, Qt::black);
        p.setColor(QPalette::Text, QColor(0, 255, 0));
        e->setPalette(p);
    };
    auto* plain = new QLineEdit(QStringLiteral("0,0"), &panel);
    setUp(plain, 20);
    auto* readOut = new TVrReadOut(QStringLiteral("0,0"), &panel);
    setUp(readOut, 160);
    readOut->SetBackdrop(panel.FaceColor());
    QVERIFY(readOut->testAttribute(Qt::WA_OpaquePaintEvent));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    TPaintLog log;
    log.Watch(&panel);
    log.Watch(readOut);
    for (const QString& text : {QStringLiteral("1.234"), QStringLiteral("37"), QStringLiteral("0.5")}) {
        plain->setText(text);
        readOut->setText(text);
        QTest::qWait(20);
        const QImage screen = Screen(panel);
        QCOMPARE(screen.copy(readOut->geometry()), screen.copy(plain->geometry()));
    }
    // The read-out repaints alone; the plain edit has the panel repaint
    // behind it, never behind the read-out.
    QVERIFY(log.paints[readOut] >= 3);
    QVERIFY(!log.regions[&panel].intersects(readOut->geometry()));
}

QTEST_MAIN(TestPaintShortcuts)
#include "tst_paintshortcuts.moc"
