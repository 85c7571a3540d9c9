// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter's painting, checked pixel by pixel on an ammeter (97 x 273,
// 0 to 10 A, laid out as the measurement panel's) rendered into an image,
// and on its variants.
#include "vrLineMeter.h"

#include <QFont>
#include <QTest>
#include <QWidget>

namespace {

const QRgb kSilver = qRgb(192, 192, 192);
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kOlive = qRgb(128, 128, 0);

// y of each whole ampere on the ammeter
const int kAmpereY[11] = {263, 238, 212, 187, 162, 137, 111, 86, 61, 35, 10};

// The ammeter these tests draw, built as a window builds a meter: created
// with an owner, then set up in one loading step (so no peak is tracked).
// 97 x 273, caption "AmperMeter" (not shown), Arial 13 px blue, vertical,
// bands shown; scale 0 to 10 A, linear, a major and a minor tick and a label
// at every ampere, offset 10, ticks 30 and 15 px, navy, "%s", no decimals,
// ticks left of the axis; bands green 0-5, yellow 2-5, red 5-10; set point
// hidden; peaks as triangles at 70 (red) and 140 (yellow); the value an aqua
// line at 100, hidden.
struct TAmmeter {
    QWidget window;
    TvrLineMeter meter{&window};
    TAmmeter();
    QImage Render() { return meter.Render().convertToFormat(QImage::Format_RGB32); }
};

TAmmeter::TAmmeter()
{
    meter.SetLoading(true);
    meter.SetCaption(QStringLiteral("AmperMeter"));
    meter.resize(97, 273);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    meter.setFont(font);
    meter.SetFontColor(clBlue);
    meter.SetDirection(voVertical);
    meter.SetShowRegions(true);
    meter.SetShowCaption(false);

    TvrLineMeterScale& scale = *meter.Scale();
    scale.SetScaleType(voLinear);
    scale.SetMin(0);
    scale.SetMax(10);
    scale.SetStep(1);
    scale.SetSmallStep(1);
    scale.SetOffset(10);
    scale.SetHeightMax(30);
    scale.SetHeightMin(15);
    scale.SetFormatText(QStringLiteral("%s"));
    scale.SetColor(clNavy);
    scale.SetDecimals(0);
    scale.SetPosition(voAfter);
    scale.SetVisible(true);

    const auto region = [](TvrRegion& r, TColor color, double from, double to) {
        r.SetColor(color);
        r.SetFromValue(from);
        r.SetToValue(to);
        r.SetVisible(true);
    };
    region(*meter.Region1(), clGreen, 0, 5);
    region(*meter.Region2(), clYellow, 2, 5);
    region(*meter.Region3(), clRed, 5, 10);

    meter.SetPoint()->SetVisible(false);
    const auto peak = [](TVrLiniarIndicator& i, TColor color, double value) {
        i.SetShape(voTriangle);
        i.SetColor(color);
        i.SetValue(value);
        i.SetVisible(true);
    };
    peak(*meter.PeakMin(), clRed, 70);
    peak(*meter.PeakMax(), clYellow, 140);
    TVrLiniarIndicator& value = *meter.Value();
    value.SetShape(voLine);
    value.SetColor(clAqua);
    value.SetValue(100);
    value.SetVisible(false);
    meter.SetLoading(false);
}

QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

// The bounding box of the pixels of one colour inside an area.
QRect Ink(const QImage& image, QRgb colour, const QRect& area)
{
    QRect box;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (Pixel(image, x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

int Count(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += Pixel(image, x, y) == colour;
    return n;
}

// The rows a label centred on y can occupy (text 15 px high, one spare row).
QRect LabelBand(int y)
{
    return QRect(0, y - 8, 18 + 2, 17);
}

} // namespace

class TestLineMeterPaint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void ammeterGeometry();
    void ammeterBar_data();
    void ammeterBar();
    void ammeterAxis();
    void ammeterTicks_data();
    void ammeterTicks();
    void ammeterLabels_data();
    void ammeterLabels();
    void ammeterPeakTriangles();
    void horizontalAmmeter();

    void scaleInvisible();
    void captionUnderEverything();
    void reversedRegion();
    void stepFamilies_data();
    void stepFamilies();
    void bitmapMarker_data();
    void bitmapMarker();
    void lineMarker();
};

void TestLineMeterPaint::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestLineMeterPaint::ammeterGeometry()
{
    TAmmeter a;
    const QImage image = a.Render();
    QCOMPARE(image.size(), QSize(97, 273));
    QCOMPARE(a.meter.MeterRect(), (TMeterRect{10, 33, 253, 15}));
    QCOMPARE(a.meter.LastDrawStyle(), 0x828);
    // the last text drawn is the "9" label, bottom-aligned in its rectangle
    const TVrRect last = a.meter.LastTextRect();
    QCOMPARE(last.Right, 97);
    QCOMPARE(last.Bottom - last.Top, QFontMetrics(a.meter.font()).height());

    // on screen the widget shows exactly its off-screen image
    QCOMPARE(a.meter.grab().toImage().convertToFormat(QImage::Format_RGB32), image);
}

void TestLineMeterPaint::ammeterBar_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("colour");

    QTest::newRow("green at the bottom") << QPoint(40, 262) << kGreen;
    QTest::newRow("green below 2 A") << QPoint(40, 213) << kGreen;
    QTest::newRow("yellow above 2 A") << QPoint(40, 211) << kYellow;
    QTest::newRow("yellow below 5 A") << QPoint(40, 138) << kYellow;
    QTest::newRow("red above 5 A") << QPoint(40, 136) << kRed;
    QTest::newRow("red near the top") << QPoint(34, 11) << kRed;
    QTest::newRow("left edge of the bar") << QPoint(33, 100) << kRed;
    QTest::newRow("right edge of the bar") << QPoint(47, 100) << kRed;
    QTest::newRow("left of the bar") << QPoint(32, 100) << kSilver;
    QTest::newRow("right of the axis") << QPoint(49, 100) << kSilver;
    QTest::newRow("below the scale") << QPoint(40, 265) << kSilver;
}

void TestLineMeterPaint::ammeterBar()
{
    QFETCH(QPoint, at);
    QFETCH(QRgb, colour);
    TAmmeter a;
    QCOMPARE(Pixel(a.Render(), at.x(), at.y()), colour);
}

void TestLineMeterPaint::ammeterAxis()
{
    TAmmeter a;
    const QImage image = a.Render();
    // from y 10 to 263; the markers cover it above y 16
    for (int y = 16; y <= 263; ++y)
        QCOMPARE(Pixel(image, 48, y), kNavy);
    QCOMPARE(Pixel(image, 48, 265), kSilver);
    QCOMPARE(Pixel(image, 48, 264) == kNavy || Pixel(image, 48, 264) == kSilver, true); // edge pixel: the canvas's
    for (int y = 0; y < image.height(); ++y)
        QVERIFY2(Pixel(image, 49, y) != kNavy || (y >= 5 && y <= 15), qPrintable(QString::number(y)));
}

void TestLineMeterPaint::ammeterTicks_data()
{
    QTest::addColumn<int>("y");
    for (int a = 0; a <= 10; ++a)
        QTest::addRow("%d A", a) << kAmpereY[a];
}

void TestLineMeterPaint::ammeterTicks()
{
    QFETCH(int, y);
    TAmmeter a;
    const QImage image = a.Render();
    // minor (48 to 33) and major (48 to 18) ticks at every ampere; the
    // triangles cover the top row from x 39 on
    const int right = y == 10 ? 38 : 48;
    for (int x = 19; x <= right; ++x)
        QCOMPARE(Pixel(image, x, y), kNavy);
    QVERIFY(Pixel(image, 17, y) != kNavy); // x 18 is the line's end pixel
    // nothing between the ticks
    for (int x = 19; x <= 32; ++x) {
        if (y < 263)
            QCOMPARE(Pixel(image, x, y + 3), kSilver);
        if (y > 10)
            QCOMPARE(Pixel(image, x, y - 3), kSilver);
    }
}

void TestLineMeterPaint::ammeterLabels_data()
{
    QTest::addColumn<int>("y");
    for (int a = 0; a <= 10; ++a)
        QTest::addRow("\"%d\"", a) << kAmpereY[a];
}

void TestLineMeterPaint::ammeterLabels()
{
    QFETCH(int, y);
    TAmmeter a;
    const QImage image = a.Render();
    const QRect ink = Ink(image, kBlue, LabelBand(y));
    QVERIFY(!ink.isEmpty());
    // the label ends where the major ticks end, x 18 (1 px for the glyph's bearing)
    QVERIFY2(ink.right() + 1 >= 17 && ink.right() + 1 <= 19, qPrintable(QString::number(ink.right())));
    // and is centred on its tick
    QVERIFY2(qAbs(ink.center().y() - y) <= 2, qPrintable(QString::number(ink.center().y())));

    // no text outside the label bands
    int inBands = 0;
    for (int v : kAmpereY)
        inBands += Count(image, kBlue, LabelBand(v));
    QCOMPARE(Count(image, kBlue, image.rect()), inBands);
}

void TestLineMeterPaint::ammeterPeakTriangles()
{
    TAmmeter a;
    QImage image = a.Render();
    // both peaks start beyond the top; PeakMax, yellow, is drawn last
    for (QPoint p : {QPoint(33, 10), QPoint(63, 5), QPoint(63, 15)})
        QCOMPARE(Pixel(image, p.x(), p.y()), kNavy);
    QCOMPARE(Pixel(image, 55, 10), kYellow);
    QCOMPARE(Pixel(image, 62, 6), kYellow);
    QCOMPARE(Pixel(image, 60, 13), kYellow);
    QCOMPARE(Pixel(image, 64, 10), kSilver);
    QCOMPARE(Count(image, kRed, QRect(49, 0, 48, 273)), 0); // PeakMin is hidden under PeakMax

    // the first measurement: 0.35 A
    a.meter.Value()->SetValue(0.35);
    image = a.Render();
    QCOMPARE(a.meter.PeakMin()->Value(), 0.35);
    for (QPoint p : {QPoint(33, 254), QPoint(63, 249), QPoint(63, 259)})
        QCOMPARE(Pixel(image, p.x(), p.y()), kNavy);
    QCOMPARE(Pixel(image, 55, 254), kRed);
    QCOMPARE(Pixel(image, 55, 10), kYellow); // PeakMax stays at the top
    // the value marker itself is hidden
    QCOMPARE(Count(image, qRgb(0, 255, 255), image.rect()), 0);
}

void TestLineMeterPaint::horizontalAmmeter()
{
    TAmmeter a;
    a.meter.SetDirection(voHorizontal); // 273 x 97, ticks and bar above the axis
    const QImage image = a.Render();
    QCOMPARE(image.size(), QSize(273, 97));
    QCOMPARE(a.meter.MeterRect(), (TMeterRect{33, 10, 15, 253}));
    for (int x = 10; x <= 263; ++x)
        QVERIFY(Pixel(image, x, 48) == kNavy || Pixel(image, x, 48) == kYellow); // axis; a triangle at the right end
    QCOMPARE(Pixel(image, 20, 40), kGreen);  // 0.4 A
    QCOMPARE(Pixel(image, 100, 40), kYellow); // 3.6 A
    QCOMPARE(Pixel(image, 200, 40), kRed);   // 7.5 A
    QCOMPARE(Pixel(image, 100, 50), kSilver); // below the axis
    // "0" sits above its tick, which reaches up to y 18
    QCOMPARE(Pixel(image, 10, 19), kNavy);
    const QRect ink = Ink(image, kBlue, QRect(0, 0, 22, 19));
    QVERIFY(!ink.isEmpty());
    QVERIFY(ink.bottom() < 18);
    QVERIFY2(qAbs(ink.center().x() - 10) <= 2, qPrintable(QString::number(ink.center().x())));
}

void TestLineMeterPaint::scaleInvisible()
{
    TAmmeter a;
    a.meter.Scale()->SetVisible(false);
    const QImage image = a.Render();
    QCOMPARE(Count(image, kBlue, image.rect()), 0);            // no labels
    QCOMPARE(Count(image, kNavy, QRect(0, 16, 97, 257)), 0);    // no axis, no ticks
    QCOMPARE(Pixel(image, 48, 100), kSilver);
    QCOMPARE(Pixel(image, 40, 238), kGreen);                    // bands are still drawn
    QCOMPARE(Pixel(image, 40, 137), kYellow);
    QCOMPARE(Pixel(image, 40, 100), kRed);
    QCOMPARE(Pixel(image, 55, 10), kYellow);                    // and so are the markers,
    QCOMPARE(Pixel(image, 63, 5), kNavy);                       // outlined in the scale's colour
}

void TestLineMeterPaint::captionUnderEverything()
{
    TAmmeter a;
    const QImage plain = a.Render();
    a.meter.SetShowCaption(true); // the caption is "AmperMeter"
    const QImage captioned = a.Render();
    const int th = QFontMetrics(a.meter.font()).height();

    QRect changed;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (Pixel(plain, x, y) == Pixel(captioned, x, y))
                continue;
            // only background turns into caption text: everything else paints over it
            QCOMPARE(Pixel(plain, x, y), kSilver);
            QCOMPARE(Pixel(captioned, x, y), kBlue);
            changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!changed.isEmpty());
    QVERIFY(changed.top() >= 0 && changed.bottom() < th); // at the top, y 0 to TH
    QVERIFY2(qAbs(changed.center().x() - 48) <= 3, qPrintable(QString::number(changed.center().x())));
    QCOMPARE(Pixel(captioned, 25, 10), kNavy);   // the top tick over it
    QCOMPARE(Pixel(captioned, 55, 10), kYellow); // the marker over it
}

void TestLineMeterPaint::reversedRegion()
{
    TAmmeter a;
    const QImage normal = a.Render();
    a.meter.Region1()->SetFromValue(5);
    a.meter.Region1()->SetToValue(0);
    QCOMPARE(a.Render(), normal);
}

void TestLineMeterPaint::stepFamilies_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("smallStep");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<bool>("minorTicks");

    QTest::newRow("negative Step") << -1.0 << 1.0 << 0.0 << 10.0 << true;
    QTest::newRow("zero Step") << 0.0 << 1.0 << 0.0 << 10.0 << true;
    QTest::newRow("zero Step and SmallStep") << 0.0 << 0.0 << 0.0 << 10.0 << false;
    QTest::newRow("Step too small to count") << 1e-300 << 1e-300 << 0.0 << 10.0 << false;
    QTest::newRow("Max below Min") << 1.0 << 1.0 << 10.0 << 0.0 << false;
}

void TestLineMeterPaint::stepFamilies()
{
    QFETCH(double, step);
    QFETCH(double, smallStep);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(bool, minorTicks);

    TAmmeter a;
    TvrLineMeterScale& s = *a.meter.Scale();
    s.SetStep(step);
    s.SetSmallStep(smallStep);
    s.SetMin(min);
    s.SetMax(max);
    const QImage image = a.Render(); // paints and returns

    // axis, the two end ticks and the Min and Max labels are drawn
    QCOMPARE(Pixel(image, 48, 100), kNavy);
    QCOMPARE(Pixel(image, 25, 263), kNavy);
    QCOMPARE(Pixel(image, 25, 10), kNavy);
    QVERIFY(Count(image, kBlue, LabelBand(263)) > 0);
    QVERIFY(Count(image, kBlue, LabelBand(10)) > 0);
    // no intermediate major ticks and no step labels
    for (int i = 1; i <= 9; ++i) {
        QCOMPARE(Pixel(image, 25, kAmpereY[i]), kSilver);
        QCOMPARE(Pixel(image, 40, kAmpereY[i]) == kNavy, minorTicks);
    }
    QCOMPARE(Count(image, kBlue, image.rect()),
             Count(image, kBlue, LabelBand(263)) + Count(image, kBlue, LabelBand(10)));
}

void TestLineMeterPaint::bitmapMarker_data()
{
    QTest::addColumn<TVrDirection>("direction");
    QTest::addColumn<TVrPosition>("position");
    QTest::addColumn<QRect>("cover");  // where the 6 x 9 picture lies
    QTest::addColumn<QPoint>("tip");   // the arrow's point
    QTest::addColumn<QPoint>("base");  // the middle of the arrow's base

    // 90 x 230 (230 x 90) meters, Offset 20, hm 8, the marker at 5 of 0..10;
    // vertically the axis is at cx = 45 and the marker at y = 115
    QTest::newRow("vertical after: cx + 2 to cx + 8, pointing left")
        << voVertical << voAfter << QRect(47, 111, 6, 9) << QPoint(48, 115) << QPoint(51, 115);
    QTest::newRow("vertical before: cx - 8 to cx - 2, pointing right")
        << voVertical << voBefore << QRect(37, 111, 6, 9) << QPoint(41, 115) << QPoint(38, 115);
    // horizontally the axis is at cy = 45 and the marker at x = 115
    QTest::newRow("horizontal after: mirrored top to bottom, pointing right")
        << voHorizontal << voAfter << QRect(112, 44, 6, 9) << QPoint(116, 48) << QPoint(113, 48);
    QTest::newRow("horizontal before: pointing right")
        << voHorizontal << voBefore << QRect(112, 37, 6, 9) << QPoint(116, 41) << QPoint(113, 41);
}

void TestLineMeterPaint::bitmapMarker()
{
    QFETCH(TVrDirection, direction);
    QFETCH(TVrPosition, position);
    QFETCH(QRect, cover);
    QFETCH(QPoint, tip);
    QFETCH(QPoint, base);

    QWidget window;
    TvrLineMeter meter(&window); // 90 x 230, markers with the built-in arrow
    meter.SetDirection(direction);
    meter.SetShowRegions(false);
    meter.Scale()->SetVisible(false);
    meter.Scale()->SetMax(10);
    meter.Scale()->SetPosition(position);
    QCOMPARE(meter.Scale()->HeightMin(), 8);
    meter.SetPoint()->SetVisible(false);
    meter.PeakMin()->SetVisible(false);
    meter.PeakMax()->SetVisible(false);
    meter.Value()->SetValue(5);
    QCOMPARE(meter.Value()->Shape(), voBitmap);
    const QImage image = meter.Render().convertToFormat(QImage::Format_RGB32);

    const QRect ink = Ink(image, kBlue, image.rect());
    QVERIFY(cover.contains(ink));
    QCOMPARE(Count(image, kBlue, image.rect()), 16);    // the whole arrowhead
    QCOMPARE(Count(image, kOlive, image.rect()), 0);    // its background stays unpainted
    QCOMPARE(Pixel(image, tip.x(), tip.y()), kBlue);
    // the point is a single pixel; the base is 7 pixels long
    QCOMPARE(Count(image, kBlue, QRect(tip.x(), cover.top(), 1, 9)), 1);
    QCOMPARE(Count(image, kBlue, QRect(base.x(), cover.top(), 1, 9)), 7);
}

void TestLineMeterPaint::lineMarker()
{
    TAmmeter a;
    a.meter.Value()->SetVisible(true); // the aqua line at 2 A
    a.meter.Value()->SetValue(2);
    const QImage image = a.Render();
    const QRgb aqua = qRgb(0, 255, 255);
    for (int x = 34; x <= 62; ++x)
        QCOMPARE(Pixel(image, x, 212), aqua); // crosses the bar, reaches hm beyond the axis
    QCOMPARE(Pixel(image, 48, 212), aqua);   // on top of the axis
    QCOMPARE(Ink(image, aqua, image.rect()).top(), 212);
    QCOMPARE(Ink(image, aqua, image.rect()).bottom(), 212);
}

QTEST_MAIN(TestLineMeterPaint)
#include "tst_linemeterpaint.moc"
