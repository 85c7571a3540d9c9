// The line meter's model and geometry: value-to-pixel mapping, meter
// rectangle, tick counts, label rectangles and text, markers, setters,
// change notification, peak tracking, the out-of-range event and the
// construction of fresh and window-built meters.
#include "vrLineMeter.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>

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

// Counts the change reports of a sub-object.
struct TChangeCounter {
    int count = 0;
    explicit TChangeCounter(TVrPersistent& object)
    {
        object.SetOnChange([this](TVrPersistent*) { ++count; });
    }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestLineMeter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // geometry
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

    // label text
    void formatLabel_data();
    void formatLabel();

    // sub-objects
    void settersStoreOnlyChanges_data();
    void settersStoreOnlyChanges();
    void logarithmicRefusals_data();
    void logarithmicRefusals();
    void updateBracket();
    void builtInBitmap();
    void bitmapSetting();

    // the meter
    void construction_data();
    void construction();
    void valueUnchangedDoesNothing();
    void peakTracking();
    void outOfRange_data();
    void outOfRange();
    void loadingHoldsReactions();
    void direction_data();
    void direction();
    void meterUpdateBracket();
    void configureAmperMeter();
    void replaceSubObjects();
};

void TestLineMeter::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

// ---------------------------------------------------------------------------

void TestLineMeter::calcPosition_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("expected");

    // the ammeter on a 273-pixel control
    QTest::newRow("linear min") << 263 << 10 << true << 10.0 << 0.0 << 0.0 << 10;
    QTest::newRow("linear 0.35") << 263 << 10 << true << 10.0 << 0.0 << 0.35 << 19;
    QTest::newRow("linear 2") << 263 << 10 << true << 10.0 << 0.0 << 2.0 << 61;
    QTest::newRow("linear 2.5") << 263 << 10 << true << 10.0 << 0.0 << 2.5 << 73;
    QTest::newRow("linear 5 rounds half to even") << 263 << 10 << true << 10.0 << 0.0 << 5.0 << 136;
    QTest::newRow("linear max") << 263 << 10 << true << 10.0 << 0.0 << 10.0 << 263;
    QTest::newRow("linear above max 70") << 263 << 10 << true << 10.0 << 0.0 << 70.0 << 263;
    QTest::newRow("linear above max 140") << 263 << 10 << true << 10.0 << 0.0 << 140.0 << 263;
    QTest::newRow("linear below min") << 263 << 10 << true << 10.0 << 0.0 << -1.0 << 10;
    QTest::newRow("half rounds down to even") << 100 << 0 << true << 8.0 << 0.0 << 0.02 << 0; // 0.25
    QTest::newRow("half rounds up to even") << 3 << 0 << true << 2.0 << 0.0 << 1.0 << 2;     // 1.5

    QTest::newRow("log 1..100: 10") << 200 << 0 << false << 100.0 << 1.0 << 10.0 << 100;
    QTest::newRow("log 1..100: 50") << 200 << 0 << false << 100.0 << 1.0 << 50.0 << 170;
    QTest::newRow("log 0..100: 0") << 100 << 0 << false << 100.0 << 0.0 << 0.0 << 0;
    QTest::newRow("log 0..100: 10") << 100 << 0 << false << 100.0 << 0.0 << 10.0 << 50;
    QTest::newRow("log 0..100: 0.5 below low end") << 100 << 0 << false << 100.0 << 0.0 << 0.5 << -15;

    QTest::newRow("max = min: inside") << 263 << 10 << true << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("max = min: above") << 263 << 10 << true << 0.0 << 0.0 << 5.0 << 0;
    QTest::newRow("max = min: below") << 263 << 10 << true << 0.0 << 0.0 << -5.0 << 0;
    QTest::newRow("max = min: logarithmic") << 263 << 10 << false << 3.0 << 3.0 << 1.0 << 0;

    // beyond what the mapping defines: no overflow, no undefined value
    QTest::newRow("NaN value gives low") << 263 << 10 << true << 10.0 << 0.0 << kNaN << 10;
    QTest::newRow("degenerate log span is clamped") << 263 << 10 << false << 1.0 << 0.0 << 0.5
                                                    << LineMeter::kCoordLimit;
}

void TestLineMeter::calcPosition()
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

void TestLineMeter::calcMeterRect_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<TMeterRect>("expected");

    // {meterTop, meterLeft, meterHeight, meterWidth}
    QTest::newRow("vertical after (ammeter)") << Ammeter() << TMeterRect{10, 33, 253, 15};
    QTest::newRow("vertical before") << Ammeter(voVertical, voBefore) << TMeterRect{10, 48, 253, 15};
    QTest::newRow("horizontal after") << Ammeter(voHorizontal, voAfter) << TMeterRect{33, 10, 15, 253};
    QTest::newRow("horizontal before") << Ammeter(voHorizontal, voBefore) << TMeterRect{48, 10, 15, 253};
    TLineMeterLayout initial; // 90 x 230, Offset 20, hm 8
    QTest::newRow("initial size") << initial << TMeterRect{20, 37, 190, 8};
    TLineMeterLayout huge = Ammeter();
    huge.Offset = std::numeric_limits<int>::max();
    QTest::newRow("offset beyond 32 bits is clamped")
        << huge << TMeterRect{LineMeter::kCoordLimit, 33, -LineMeter::kCoordLimit, 15};
}

void TestLineMeter::calcMeterRect()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(TMeterRect, expected);
    QCOMPARE(LineMeter::CalcMeterRect(layout), expected);
}

void TestLineMeter::ammeterScreenPositions_data()
{
    QTest::addColumn<double>("amperes");
    QTest::addColumn<int>("y");
    const int ys[] = {263, 238, 212, 187, 162, 137, 111, 86, 61, 35, 10};
    for (int a = 0; a <= 10; ++a)
        QTest::addRow("%d A", a) << double(a) << ys[a];
    QTest::newRow("70 A sits at the top") << 70.0 << 10;
    QTest::newRow("-1 A sits at the bottom") << -1.0 << 263;
}

void TestLineMeter::ammeterScreenPositions()
{
    QFETCH(double, amperes);
    QFETCH(int, y);
    const TLineMeterLayout layout = Ammeter();
    const TMeterRect rect = LineMeter::CalcMeterRect(layout);
    QCOMPARE(LineMeter::ScreenPos(layout, rect, amperes), y);
    QCOMPARE(layout.Height - LineMeter::ValueToPosition(layout, rect, amperes), y);

    // horizontally the position is the x coordinate itself
    const TLineMeterLayout h = Ammeter(voHorizontal);
    const TMeterRect hr = LineMeter::CalcMeterRect(h);
    QCOMPARE(LineMeter::ScreenPos(h, hr, amperes), 273 - y);
}

void TestLineMeter::tickCount_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("expected");

    QTest::newRow("whole steps") << 10.0 << 0.0 << 1.0 << 9;
    QTest::newRow("last multiple gets none") << 10.0 << 0.0 << 3.0 << 2;
    QTest::newRow("single step") << 10.0 << 0.0 << 10.0 << 0;
    QTest::newRow("negative step") << 10.0 << 0.0 << -1.0 << 0;
    QTest::newRow("max below min") << 0.0 << 10.0 << 1.0 << 0;
    QTest::newRow("zero step") << 10.0 << 0.0 << 0.0 << 0;
    QTest::newRow("zero step, zero span") << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("NaN step") << 10.0 << 0.0 << kNaN << 0;
    QTest::newRow("count beyond 32 bits") << 10.0 << 0.0 << 1e-300 << 0;
    QTest::newRow("count beyond the limit") << double(LineMeter::kMaxTicks) + 2 << 0.0 << 1.0 << 0;
    QTest::newRow("count at the limit") << double(LineMeter::kMaxTicks) + 1 << 0.0 << 1.0 << LineMeter::kMaxTicks;
}

void TestLineMeter::tickCount()
{
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(double, step);
    QFETCH(int, expected);
    QCOMPARE(LineMeter::TickCount(max, min, step), expected);
}

void TestLineMeter::ammeterScaleLines()
{
    const TLineMeterLayout layout = Ammeter();
    const std::vector<QLine> lines = LineMeter::ScaleLines(layout, LineMeter::CalcMeterRect(layout), 1, 1);
    const int ys[] = {263, 238, 212, 187, 162, 137, 111, 86, 61, 35, 10};
    std::vector<QLine> expected;
    expected.emplace_back(48, 10, 48, 263);   // axis
    expected.emplace_back(48, 263, 18, 263);  // tick at Min
    for (int a = 1; a <= 9; ++a)
        expected.emplace_back(48, ys[a], 33, ys[a]); // minor
    for (int a = 1; a <= 9; ++a)
        expected.emplace_back(48, ys[a], 18, ys[a]); // major
    expected.emplace_back(48, 10, 18, 10);    // tick at Max
    QCOMPARE(lines, expected);
}

void TestLineMeter::scaleLineFamilies_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("smallStep");
    QTest::addColumn<int>("lines");

    QTest::newRow("negative Step keeps minor ticks") << Ammeter() << -1.0 << 1.0 << 3 + 9;
    QTest::newRow("zero Step keeps minor ticks") << Ammeter() << 0.0 << 1.0 << 3 + 9;
    QTest::newRow("zero SmallStep keeps major ticks") << Ammeter() << 1.0 << 0.0 << 3 + 9;
    QTest::newRow("both zero") << Ammeter() << 0.0 << 0.0 << 3;
    QTest::newRow("tiny steps") << Ammeter() << 1e-300 << -1e-300 << 3;
    TLineMeterLayout reversed = Ammeter();
    reversed.Max = 0;
    reversed.Min = 10;
    QTest::newRow("max below min") << reversed << 1.0 << 1.0 << 3;
    QTest::newRow("mixed steps") << Ammeter() << 2.0 << 0.5 << 3 + 19 + 4;
}

void TestLineMeter::scaleLineFamilies()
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

void TestLineMeter::regionRect_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<TVrRect>("expected");

    // {Left, Top, Right, Bottom}
    QTest::newRow("vertical green 0-5") << Ammeter() << 0.0 << 5.0 << TVrRect{33, 137, 48, 263};
    QTest::newRow("vertical reversed 5-0") << Ammeter() << 5.0 << 0.0 << TVrRect{33, 137, 48, 263};
    QTest::newRow("vertical clamped to the ends") << Ammeter() << -3.0 << 70.0 << TVrRect{33, 10, 48, 263};
    QTest::newRow("horizontal 2-5") << Ammeter(voHorizontal) << 2.0 << 5.0 << TVrRect{61, 33, 136, 48};
    QTest::newRow("horizontal reversed") << Ammeter(voHorizontal, voBefore) << 5.0 << 2.0 << TVrRect{61, 48, 136, 63};
}

void TestLineMeter::regionRect()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(TVrRect, expected);
    QCOMPARE(LineMeter::RegionRect(layout, LineMeter::CalcMeterRect(layout), from, to), expected);
}

void TestLineMeter::labelRect_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<LineMeter::TLabelKind>("kind");
    QTest::addColumn<int>("p");
    QTest::addColumn<TVrRect>("expected");

    using K = LineMeter::TLabelKind;
    // a text 8 wide and 15 high; {Left, Top, Right, Bottom}
    QTest::newRow("vertical after min") << Ammeter() << K::Min << 0 << TVrRect{10, 255, 97, 270};
    QTest::newRow("vertical after max") << Ammeter() << K::Max << 0 << TVrRect{10, 3, 97, 18};
    QTest::newRow("vertical after step") << Ammeter() << K::Step << 35 << TVrRect{10, 231, 97, 246};
    QTest::newRow("vertical before min") << Ammeter(voVertical, voBefore) << K::Min << 0 << TVrRect{78, 255, 97, 270};
    QTest::newRow("horizontal after min") << Ammeter(voHorizontal) << K::Min << 0 << TVrRect{6, 3, 273, 18};
    QTest::newRow("horizontal after max") << Ammeter(voHorizontal) << K::Max << 0 << TVrRect{259, 3, 273, 18};
    QTest::newRow("horizontal after step") << Ammeter(voHorizontal) << K::Step << 100 << TVrRect{96, 3, 273, 18};
    QTest::newRow("horizontal before step")
        << Ammeter(voHorizontal, voBefore) << K::Step << 100 << TVrRect{96, 78, 273, 93};
}

void TestLineMeter::labelRect()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(LineMeter::TLabelKind, kind);
    QFETCH(int, p);
    QFETCH(TVrRect, expected);
    QCOMPARE(LineMeter::LabelRect(layout, kind, p, QSize(8, 15)), expected);
    // the caption is centred at the top
    QCOMPARE(LineMeter::CaptionRect(Ammeter(), QSize(80, 15)), (TVrRect{8, 0, 97, 15}));
}

void TestLineMeter::markers_data()
{
    QTest::addColumn<TLineMeterLayout>("layout");
    QTest::addColumn<int>("p");
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QPolygon>("triangle");
    QTest::addColumn<TBitmapPlacement>("bitmap");

    QTest::newRow("vertical after, at the top")
        << Ammeter() << 263 << QLine(33, 10, 63, 10) << QPolygon({QPoint(33, 10), QPoint(63, 5), QPoint(63, 15)})
        << TBitmapPlacement{63, 6, -6, 9};
    QTest::newRow("vertical after, at 0.35 A")
        << Ammeter() << 19 << QLine(33, 254, 63, 254)
        << QPolygon({QPoint(33, 254), QPoint(63, 249), QPoint(63, 259)}) << TBitmapPlacement{63, 250, -6, 9};
    QTest::newRow("vertical before")
        << Ammeter(voVertical, voBefore) << 263 << QLine(33, 10, 63, 10)
        << QPolygon({QPoint(63, 10), QPoint(33, 5), QPoint(33, 15)}) << TBitmapPlacement{33, 6, 6, 9};
    QTest::newRow("horizontal after")
        << Ammeter(voHorizontal) << 100 << QLine(100, 33, 100, 63)
        << QPolygon({QPoint(100, 33), QPoint(95, 63), QPoint(105, 63)}) << TBitmapPlacement{97, 63, 6, -9};
    QTest::newRow("horizontal before")
        << Ammeter(voHorizontal, voBefore) << 100 << QLine(100, 33, 100, 63)
        << QPolygon({QPoint(100, 63), QPoint(95, 33), QPoint(105, 33)}) << TBitmapPlacement{97, 33, 6, 9};
}

void TestLineMeter::markers()
{
    QFETCH(TLineMeterLayout, layout);
    QFETCH(int, p);
    QFETCH(QLine, line);
    QFETCH(QPolygon, triangle);
    QFETCH(TBitmapPlacement, bitmap);
    const TMeterRect rect = LineMeter::CalcMeterRect(layout);
    QCOMPARE(LineMeter::LineMarker(layout, rect, p), line);
    QCOMPARE(LineMeter::TriangleMarker(layout, rect, p), triangle);
    QCOMPARE(LineMeter::BitmapMarker(layout, rect, p, QSize(6, 9)), bitmap);
}

// ---------------------------------------------------------------------------

void TestLineMeter::formatLabel_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale comma(QLocale::German, QLocale::Germany);
    const QString s = QStringLiteral("%s");

    QTest::newRow("point, 2 decimals") << point << 5.0 << 2 << s << "5.00";
    QTest::newRow("comma, 2 decimals") << comma << 5.0 << 2 << s << "5,00";
    QTest::newRow("point, no decimals") << point << 5.0 << 0 << s << "5";
    QTest::newRow("comma, no decimals") << comma << 5.0 << 0 << s << "5";
    QTest::newRow("text around the number") << comma << 2.5 << 1 << "I = %s A" << "I = 2,5 A";
    QTest::newRow("percent sign") << point << 50.0 << 0 << "%s %%" << "50 %";
    QTest::newRow("no thousands separator") << comma << 1234567.0 << 0 << s << "1234567";
    QTest::newRow("rounds half away from zero") << point << 2.5 << 0 << s << "3";
    QTest::newRow("negative half") << point << -0.5 << 0 << s << "-1";
    QTest::newRow("negative rounding to zero has no sign") << point << -0.4 << 0 << s << "0";
    QTest::newRow("decimal as written") << point << 0.15 << 1 << s << "0.2";
    QTest::newRow("step sum") << point << 3 * 0.1 << 1 << s << "0.3";
    QTest::newRow("8 significant digits") << point << 123.456789 << 4 << s << "123.4568";
    QTest::newRow("zeros beyond the precision") << point << 123.456789 << 7 << s << "123.4567900";
    QTest::newRow("carry into a new digit") << point << 99.96 << 1 << s << "100.0";
    QTest::newRow("small value") << point << 0.004 << 2 << s << "0.00";
    QTest::newRow("8 integer digits") << point << 12345678.0 << 0 << s << "12345678";
    QTest::newRow("9 integer digits: scientific") << point << 123456789.0 << 0 << s << "1.2345679E8";
    QTest::newRow("scientific, comma") << comma << 1e20 << 2 << s << "1E20";
    QTest::newRow("negative decimals taken as 0") << point << 7.0 << -3 << s << "7";
    QTest::newRow("not a number") << point << kNaN << 0 << s << "NAN";
    QTest::newRow("infinity") << point << -std::numeric_limits<double>::infinity() << 0 << s << "-INF";
    QTest::newRow("width") << point << 5.0 << 0 << "[%3s]" << "[  5]";
    QTest::newRow("left-justified width") << point << 5.0 << 0 << "[%-3s]" << "[5  ]";
    QTest::newRow("precision cuts") << point << 12.5 << 1 << "%.2s" << "12";
    QTest::newRow("indexed argument twice") << point << 5.0 << 0 << "%0:s/%0:s" << "5/5";
    // patterns that do not take exactly one string argument show the number
    QTest::newRow("no argument") << point << 5.0 << 0 << "Amps" << "5";
    QTest::newRow("empty pattern") << point << 5.0 << 0 << "" << "5";
    QTest::newRow("two arguments") << point << 5.0 << 0 << "%s %s" << "5";
    QTest::newRow("integer argument") << point << 5.0 << 0 << "%d A" << "5";
    QTest::newRow("second argument by index") << point << 5.0 << 0 << "%1:s" << "5";
    QTest::newRow("dangling percent") << point << 5.0 << 0 << "%s %" << "5";
    QTest::newRow("star width") << point << 5.0 << 0 << "%*s" << "5";
    QTest::newRow("absurd width") << point << 5.0 << 0 << "%999999999s" << "5";
}

void TestLineMeter::formatLabel()
{
    QFETCH(QLocale, locale);
    QFETCH(double, v);
    QFETCH(int, decimals);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(LineMeter::FormatLabel(v, decimals, pattern, locale), expected);

    // the meter uses the user's locale
    struct TLocaleScope {
        explicit TLocaleScope(const QLocale& l) { QLocale::setDefault(l); }
        ~TLocaleScope() { QLocale::setDefault(QLocale::c()); }
    } scope(locale);
    TvrLineMeter meter;
    meter.Scale()->SetDecimals(decimals);
    meter.Scale()->SetFormatText(pattern);
    QCOMPARE(meter.FormatLabel(v), expected);
}

// ---------------------------------------------------------------------------

void TestLineMeter::settersStoreOnlyChanges_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("scale Color") << "scale" << QByteArray("Color") << QVariant::fromValue(clRed);
    QTest::newRow("scale Decimals") << "scale" << QByteArray("Decimals") << QVariant(2);
    QTest::newRow("scale FormatText") << "scale" << QByteArray("FormatText") << QVariant(QStringLiteral("%s A"));
    QTest::newRow("scale ScaleType") << "scale" << QByteArray("ScaleType") << QVariant::fromValue(voLogarithmic);
    QTest::newRow("scale Max") << "scale" << QByteArray("Max") << QVariant(10.0);
    QTest::newRow("scale Min") << "scale" << QByteArray("Min") << QVariant(-1.0);
    QTest::newRow("scale Position") << "scale" << QByteArray("Position") << QVariant::fromValue(voBefore);
    QTest::newRow("scale Offset") << "scale" << QByteArray("Offset") << QVariant(10);
    QTest::newRow("scale Step") << "scale" << QByteArray("Step") << QVariant(1.0);
    QTest::newRow("scale SmallStep") << "scale" << QByteArray("SmallStep") << QVariant(0.5);
    QTest::newRow("scale HeightMax") << "scale" << QByteArray("HeightMax") << QVariant(30);
    QTest::newRow("scale HeightMin") << "scale" << QByteArray("HeightMin") << QVariant(15);
    QTest::newRow("scale Visible") << "scale" << QByteArray("Visible") << QVariant(false);
    QTest::newRow("region Color") << "region" << QByteArray("Color") << QVariant::fromValue(clGreen);
    QTest::newRow("region FromValue") << "region" << QByteArray("FromValue") << QVariant(2.0);
    QTest::newRow("region ToValue") << "region" << QByteArray("ToValue") << QVariant(5.0);
    QTest::newRow("region Visible") << "region" << QByteArray("Visible") << QVariant(false);
    QTest::newRow("indicator Value") << "indicator" << QByteArray("Value") << QVariant(2.5);
    QTest::newRow("indicator Shape") << "indicator" << QByteArray("Shape") << QVariant::fromValue(voTriangle);
    QTest::newRow("indicator Color") << "indicator" << QByteArray("Color") << QVariant::fromValue(clYellow);
    QTest::newRow("indicator Visible") << "indicator" << QByteArray("Visible") << QVariant(false);
}

void TestLineMeter::settersStoreOnlyChanges()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);

    TvrLineMeterScale scale;
    TvrRegion region;
    TVrLiniarIndicator indicator;
    TVrPersistent* target = object == QLatin1String("scale") ? static_cast<TVrPersistent*>(&scale)
                          : object == QLatin1String("region") ? static_cast<TVrPersistent*>(&region)
                                                              : static_cast<TVrPersistent*>(&indicator);
    TChangeCounter changes(*target);
    const QVariant before = target->property(property.constData());
    QVERIFY(before.isValid());
    QVERIFY(before != value);

    QVERIFY(target->setProperty(property.constData(), value));
    QCOMPARE(target->property(property.constData()), value);
    QCOMPARE(changes.count, 1);

    QVERIFY(target->setProperty(property.constData(), value));
    QCOMPARE(changes.count, 1); // the same value again reports nothing
}

void TestLineMeter::logarithmicRefusals_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<bool>("logarithmicFirst");
    QTest::addColumn<QString>("change");   // "type", "max" or "min"
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("type refused while Min below 0") << 2.0 << -1.0 << false << "type" << 0.0 << false;
    QTest::newRow("type refused while Max below 0") << -1.0 << 0.0 << false << "type" << 0.0 << false;
    QTest::newRow("type accepted at 0") << 100.0 << 0.0 << false << "type" << 0.0 << true;
    QTest::newRow("Min refused while logarithmic") << 100.0 << 1.0 << true << "min" << -1.0 << false;
    QTest::newRow("Max refused while logarithmic") << 100.0 << 1.0 << true << "max" << -5.0 << false;
    QTest::newRow("Min 0 accepted while logarithmic") << 100.0 << 1.0 << true << "min" << 0.0 << true;
    QTest::newRow("negative Min accepted while linear") << 100.0 << 1.0 << false << "min" << -1.0 << true;
}

void TestLineMeter::logarithmicRefusals()
{
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(bool, logarithmicFirst);
    QFETCH(QString, change);
    QFETCH(double, value);
    QFETCH(bool, accepted);

    TvrLineMeterScale scale;
    scale.SetMax(max);
    scale.SetMin(min);
    if (logarithmicFirst) {
        scale.SetScaleType(voLogarithmic);
        QCOMPARE(scale.ScaleType(), voLogarithmic);
    }
    TChangeCounter changes(scale);
    if (change == QLatin1String("type")) {
        scale.SetScaleType(voLogarithmic);
        QCOMPARE(scale.ScaleType(), accepted ? voLogarithmic : voLinear);
    } else if (change == QLatin1String("max")) {
        scale.SetMax(value);
        QCOMPARE(scale.Max(), accepted ? value : max);
    } else {
        scale.SetMin(value);
        QCOMPARE(scale.Min(), accepted ? value : min);
    }
    QCOMPARE(changes.count, accepted ? 1 : 0);
}

void TestLineMeter::updateBracket()
{
    TvrRegion region;
    TChangeCounter changes(region);
    region.BeginUpdate();
    region.BeginUpdate();
    region.SetFromValue(1);
    region.SetToValue(2);
    QCOMPARE(changes.count, 0);
    region.EndUpdate();
    QCOMPARE(changes.count, 0); // still inside the outer bracket
    region.EndUpdate();
    QCOMPARE(changes.count, 1); // one report for the whole bracket
    QCOMPARE(region.UpdateCount(), 0);

    region.EndUpdate(); // an extra EndUpdate does not go below 0 ...
    QCOMPARE(region.UpdateCount(), 0);
    QCOMPARE(changes.count, 2); // ... and reports once more
    region.SetColor(clRed);
    QCOMPARE(changes.count, 3); // and reports still arrive

    region.SetOnChange({});
    region.SetColor(clGreen); // no callback: nothing to call
    QCOMPARE(region.Color(), clGreen);
}

void TestLineMeter::builtInBitmap()
{
    const QImage bitmap = LineMeter::DefaultIndicatorBitmap();
    QCOMPARE(bitmap.size(), QSize(6, 9));
    const char* const rows[9] = {"OOOOOO", "OBOOOO", "OBBOOO", "OBBBOO", "OBBBBO",
                                 "OBBBOO", "OBBOOO", "OBOOOO", "OOOOOO"};
    const QImage drawn = LineMeter::TransparentCopy(bitmap);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool blue = rows[y][x] == 'B';
            QCOMPARE(bitmap.pixel(x, y), blue ? qRgb(0, 0, 255) : qRgb(128, 128, 0));
            // olive, the bottom-left pixel's colour, is the transparent one
            QCOMPARE(qAlpha(drawn.pixel(x, y)), blue ? 255 : 0);
        }
    }
    TVrLiniarIndicator indicator;
    QCOMPARE(indicator.Bitmap(), bitmap);
}

void TestLineMeter::bitmapSetting()
{
    TVrLiniarIndicator indicator;
    TChangeCounter changes(indicator);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.setPixel(1, 1, qRgb(0, 255, 0));
    indicator.SetBitmap(picture);
    QCOMPARE(indicator.Bitmap(), picture);
    QCOMPARE(changes.count, 1);
    QCOMPARE(qAlpha(indicator.DrawnBitmap().pixel(0, 0)), 0);   // red = bottom-left = transparent
    QCOMPARE(qAlpha(indicator.DrawnBitmap().pixel(1, 1)), 255);

    picture.fill(Qt::blue); // the indicator holds its own copy
    QCOMPARE(indicator.Bitmap().pixel(1, 1), qRgb(0, 255, 0));

    indicator.SetBitmap(QImage()); // an empty picture brings back the arrow
    QCOMPARE(indicator.Bitmap(), LineMeter::DefaultIndicatorBitmap());
    QCOMPARE(changes.count, 2);
}

// ---------------------------------------------------------------------------

void TestLineMeter::construction_data()
{
    QTest::addColumn<bool>("withOwner");
    QTest::newRow("fresh instance") << false;
    QTest::newRow("created by a window") << true;
}

void TestLineMeter::construction()
{
    QFETCH(bool, withOwner);
    QWidget window;
    TvrLineMeter meter(withOwner ? &window : nullptr);

    QCOMPARE(meter.geometry(), QRect(0, 0, 90, 230));
    QCOMPARE(meter.Color(), clSilver);
    QCOMPARE(meter.FontColor(), clBlue);
    QCOMPARE(meter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(meter.font().pixelSize(), 13);
    QVERIFY(meter.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(!meter.Transparent());
    QCOMPARE(meter.Direction(), voVertical);
    QVERIFY(meter.ShowRegions());
    QVERIFY(!meter.ShowCaption());
    QVERIFY(!meter.Loading());

    const TvrLineMeterScale& s = *meter.Scale();
    QCOMPARE(s.Color(), clNavy);
    QCOMPARE(s.Decimals(), 0);
    QCOMPARE(s.FormatText(), QStringLiteral("%s"));
    QCOMPARE(s.ScaleType(), voLinear);
    QCOMPARE(s.Position(), voAfter);
    QCOMPARE(s.Offset(), 20);
    QCOMPARE(s.Step(), 20.0);
    QCOMPARE(s.SmallStep(), 10.0);
    QCOMPARE(s.HeightMax(), 14);
    QCOMPARE(s.HeightMin(), 8);
    QVERIFY(s.Visible());

    QCOMPARE(meter.Region1()->Color(), clYellow);
    QCOMPARE(meter.Region2()->Color(), clGreen);
    QCOMPARE(meter.Region3()->Color(), clRed);
    for (TvrRegion* r : {meter.Region1(), meter.Region2(), meter.Region3()})
        QVERIFY(r->Visible());

    if (!withOwner) {
        QCOMPARE(s.Max(), 150.0);
        QCOMPARE(s.Min(), 50.0);
        const double t = 100.0 / 3;
        QCOMPARE(meter.Region1()->FromValue(), 50.0);
        QCOMPARE(meter.Region1()->ToValue(), 50 + t);
        QCOMPARE(meter.Region2()->FromValue(), 50 + t);
        QCOMPARE(meter.Region2()->ToValue(), 50 + 2 * t);
        QCOMPARE(meter.Region3()->FromValue(), 50 + 2 * t);
        QCOMPARE(meter.Region3()->ToValue(), 150.0);
        QCOMPARE(meter.SetPoint()->Value(), t); // a third of the span, not Min + t
        QVERIFY(!meter.SetPoint()->Visible());
        QCOMPARE(meter.Value()->Value(), 100.0);
        QVERIFY(meter.Value()->Visible());
        QCOMPARE(meter.Value()->Shape(), voLine);
        QCOMPARE(meter.Value()->Color(), clAqua);
        QCOMPARE(meter.PeakMin()->Value(), 70.0);
        QCOMPARE(meter.PeakMin()->Color(), clRed);
        QCOMPARE(meter.PeakMin()->Shape(), voTriangle);
        QCOMPARE(meter.PeakMax()->Value(), 140.0);
        QCOMPARE(meter.PeakMax()->Color(), clYellow);
        QCOMPARE(meter.PeakMax()->Shape(), voTriangle);
    } else {
        QCOMPARE(s.Max(), 0.0);
        QCOMPARE(s.Min(), 0.0);
        for (TvrRegion* r : {meter.Region1(), meter.Region2(), meter.Region3()}) {
            QCOMPARE(r->FromValue(), 0.0);
            QCOMPARE(r->ToValue(), 0.0);
        }
        for (TVrLiniarIndicator* i : {meter.SetPoint(), meter.PeakMin(), meter.PeakMax(), meter.Value()}) {
            QCOMPARE(i->Value(), 0.0);
            QCOMPARE(i->Shape(), voBitmap);
            QCOMPARE(i->Color(), clBlue);
            QVERIFY(i->Visible());
        }
        // every value maps to 0 until the window sets a range
        meter.CalcMeterRect();
        QCOMPARE(meter.ValueToPosition(5), 0);
    }
}

void TestLineMeter::valueUnchangedDoesNothing()
{
    QWidget window;
    TvrLineMeter meter(&window);
    meter.Scale()->SetMax(10);
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    QSignalSpy outOfRange(&meter, &TvrLineMeter::OnOutofRange);

    meter.Value()->SetValue(12);
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(outOfRange.count(), 1);

    meter.Value()->SetValue(12);
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(outOfRange.count(), 1);
}

void TestLineMeter::peakTracking()
{
    TvrLineMeter m; // fresh: Value 100, PeakMin 70, PeakMax 140
    QCOMPARE(m.Value()->Value(), 100.0);
    m.Value()->SetValue(2.5);
    QCOMPARE(m.PeakMin()->Value(), 2.5);
    QCOMPARE(m.PeakMax()->Value(), 140.0);
    m.Value()->SetValue(3.1);
    QCOMPARE(m.PeakMin()->Value(), 2.5);
    QCOMPARE(m.PeakMax()->Value(), 140.0);
    m.Value()->SetValue(145);
    QCOMPARE(m.PeakMax()->Value(), 145.0);

    // a peak set past the value is undone at once
    m.PeakMax()->SetValue(100);
    QCOMPARE(m.PeakMax()->Value(), 145.0);
    m.PeakMin()->SetValue(200);
    QCOMPARE(m.PeakMin()->Value(), 145.0);
}

void TestLineMeter::outOfRange_data()
{
    QTest::addColumn<QList<double>>("values");     // successive Value.Value settings
    QTest::addColumn<bool>("thenSetPoint");         // then change SetPoint.Value
    QTest::addColumn<int>("events");

    QTest::newRow("above Max") << QList<double>{12} << false << 1;
    QTest::newRow("SetPoint change while still above") << QList<double>{12} << true << 2;
    QTest::newRow("below Min") << QList<double>{-0.5} << false << 1;
    QTest::newRow("at Max") << QList<double>{10} << false << 0;
    QTest::newRow("at Min") << QList<double>{5, 0} << false << 0;
    QTest::newRow("SetPoint change inside the range") << QList<double>{5} << true << 0;
    QTest::newRow("every change outside counts") << QList<double>{12, 13, 5, -1} << false << 3;
}

void TestLineMeter::outOfRange()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, thenSetPoint);
    QFETCH(int, events);

    QWidget window;
    TvrLineMeter meter(&window);
    meter.Scale()->SetMax(10);
    meter.Scale()->SetMin(0);
    QSignalSpy spy(&meter, &TvrLineMeter::OnOutofRange);
    for (double v : values)
        meter.Value()->SetValue(v);
    if (thenSetPoint)
        meter.SetPoint()->SetValue(3);
    QCOMPARE(spy.count(), events);
    for (const QList<QVariant>& call : spy)
        QCOMPARE(call.at(0).value<TvrLineMeter*>(), &meter);
}

void TestLineMeter::loadingHoldsReactions()
{
    TvrLineMeter meter; // fresh: 50..150, PeakMin 70, PeakMax 140
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    QSignalSpy outOfRange(&meter, &TvrLineMeter::OnOutofRange);
    meter.SetLoading(true);
    meter.Value()->SetValue(500);
    meter.Value()->SetValue(1);
    meter.Scale()->SetStep(5);
    meter.SetShowCaption(true);
    QCOMPARE(meter.PeakMax()->Value(), 140.0);
    QCOMPARE(meter.PeakMin()->Value(), 70.0);
    QCOMPARE(outOfRange.count(), 0);
    QCOMPARE(repaints.count(), 0);

    meter.SetLoading(false); // one repaint when loading ends
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(meter.PeakMin()->Value(), 70.0); // nothing is tracked after the fact
}

void TestLineMeter::direction_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QSize>("size");
    QTest::newRow("swaps the size") << false << QSize(230, 90);
    QTest::newRow("keeps the size while loading") << true << QSize(90, 230);
}

void TestLineMeter::direction()
{
    QFETCH(bool, loading);
    QFETCH(QSize, size);
    QWidget window;
    TvrLineMeter meter(&window);
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    meter.SetLoading(loading);
    meter.SetDirection(voHorizontal);
    QCOMPARE(meter.Direction(), voHorizontal);
    QCOMPARE(meter.size(), size);
    QCOMPARE(repaints.count(), loading ? 0 : 1);

    meter.SetDirection(voHorizontal); // no change, nothing happens
    QCOMPARE(meter.size(), size);
    QCOMPARE(repaints.count(), loading ? 0 : 1);
}

void TestLineMeter::meterUpdateBracket()
{
    QWidget window;
    TvrLineMeter meter(&window);
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    meter.BeginUpdate();
    meter.Scale()->SetMax(10);
    meter.Value()->SetValue(4);
    meter.SetShowRegions(false);
    QCOMPARE(repaints.count(), 0);
    meter.EndUpdate();
    QCOMPARE(repaints.count(), 1);
    meter.EndUpdate(); // unbalanced: ignored
    QCOMPARE(meter.UpdateCount(), 0);
    QCOMPARE(repaints.count(), 1);
}

void TestLineMeter::configureAmperMeter()
{
    for (bool withOwner : {true, false}) {
        QWidget window;
        TvrLineMeter meter(withOwner ? &window : nullptr);
        QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
        ConfigureAmperMeter(meter);
        QCOMPARE(repaints.count(), 1);
        QVERIFY(!meter.Loading());

        QCOMPARE(meter.geometry(), QRect(280, 438, 97, 273));
        QCOMPARE(meter.toolTip(), QStringLiteral("Ampere Meter"));
        QCOMPARE(meter.font().pixelSize(), 13);
        QCOMPARE(meter.FontColor(), clBlue);
        QCOMPARE(meter.Direction(), voVertical);
        QVERIFY(meter.ShowRegions());
        QVERIFY(!meter.ShowCaption());
        const TvrLineMeterScale& s = *meter.Scale();
        QCOMPARE(s.Min(), 0.0);
        QCOMPARE(s.Max(), 10.0);
        QCOMPARE(s.Step(), 1.0);
        QCOMPARE(s.SmallStep(), 1.0);
        QCOMPARE(s.Offset(), 10);
        QCOMPARE(s.HeightMax(), 30);
        QCOMPARE(s.HeightMin(), 15);
        QCOMPARE(s.FormatText(), QStringLiteral("%s"));
        QCOMPARE(s.Color(), clNavy);
        QCOMPARE(s.Position(), voAfter);
        QCOMPARE(meter.Region1()->Color(), clGreen);
        QCOMPARE(meter.Region1()->FromValue(), 0.0);
        QCOMPARE(meter.Region1()->ToValue(), 5.0);
        QCOMPARE(meter.Region2()->Color(), clYellow);
        QCOMPARE(meter.Region2()->FromValue(), 2.0);
        QCOMPARE(meter.Region2()->ToValue(), 5.0);
        QCOMPARE(meter.Region3()->Color(), clRed);
        QCOMPARE(meter.Region3()->FromValue(), 5.0);
        QCOMPARE(meter.Region3()->ToValue(), 10.0);
        QVERIFY(!meter.SetPoint()->Visible());
        QCOMPARE(meter.PeakMin()->Value(), 70.0);
        QCOMPARE(meter.PeakMax()->Value(), 140.0);
        QCOMPARE(meter.Value()->Value(), 100.0); // configured while loading: no peak tracked
        QVERIFY(!meter.Value()->Visible());
        QCOMPARE(meter.Value()->Shape(), voLine);
        QCOMPARE(meter.Value()->Color(), clAqua);

        // the first measurement
        meter.Value()->SetValue(0.35);
        QCOMPARE(meter.PeakMin()->Value(), 0.35);
        QCOMPARE(meter.PeakMax()->Value(), 140.0);
    }
}

void TestLineMeter::replaceSubObjects()
{
    QWidget window;
    TvrLineMeter meter(&window);
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);

    auto scale = std::make_unique<TvrLineMeterScale>();
    TvrLineMeterScale* newScale = scale.get();
    meter.SetScale(std::move(scale));
    QCOMPARE(meter.Scale(), newScale);
    QCOMPARE(repaints.count(), 0);      // replacing the scale requests nothing ...
    newScale->SetMax(10);
    QCOMPARE(repaints.count(), 1);      // ... but its changes reach the meter

    meter.SetScale(nullptr);
    QCOMPARE(meter.Scale(), newScale);

    auto region = std::make_unique<TvrRegion>();
    TvrRegion* newRegion = region.get();
    meter.SetRegion2(std::move(region));
    QCOMPARE(meter.Region2(), newRegion);
    QCOMPARE(repaints.count(), 1);

    auto value = std::make_unique<TVrLiniarIndicator>();
    TVrLiniarIndicator* newValue = value.get();
    meter.SetValue(std::move(value));
    QCOMPARE(meter.Value(), newValue);
    QCOMPARE(repaints.count(), 2);      // replacing a marker requests a repaint
    QSignalSpy outOfRange(&meter, &TvrLineMeter::OnOutofRange);
    newValue->SetValue(11);
    QCOMPARE(outOfRange.count(), 1);    // the new marker is the tracked value
    QCOMPARE(meter.PeakMax()->Value(), 11.0);
}

QTEST_MAIN(TestLineMeter)
#include "tst_linemeter.moc"
