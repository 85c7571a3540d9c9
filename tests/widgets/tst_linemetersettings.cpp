// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter's settings objects on their own: the setters of the scale, the
// regions and the markers, change reports and their update bracket, the
// logarithmic scale's refusals, and the markers' bitmaps.
#include "vrlinemetersettings.h"

#include <QTest>

namespace {

// Counts the change reports of a sub-object.
struct TChangeCounter {
    // Number of change reports seen since construction; each call of the installed callback adds
    // one, whatever object it passes.
    int count = 0;
    // Installs the counting callback on the object. The lambda keeps a pointer to this counter, so
    // the counter must stay alive as long as the object can still report a change; in every test
    // here both live in the same scope.
    explicit TChangeCounter(TVrPersistent& object)
    {
        object.SetOnChange([this](TVrPersistent*) { ++count; });
    }
};

} // namespace

// Each private slot is one QTest case; a slot with a _data partner runs once per row that the
// partner adds.
class TestLineMeterSettings : public QObject {
    Q_OBJECT
private slots:
    void settersStoreOnlyChanges_data();
    void settersStoreOnlyChanges();
    void logarithmicRefusals_data();
    void logarithmicRefusals();
    void updateBracket();
    void builtInBitmap();
    void bitmapSetting();
};

// One row per setter: the object to use, the property name and a value. The value must differ from
// the freshly built object's value, which the test checks before relying on it.
void TestLineMeterSettings::settersStoreOnlyChanges_data()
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

// Builds all three objects and picks one by the row's object column. Reading and writing go
// through the Qt property system by name, so each listed name must be a declared property.
// setProperty returns false for a name that is not declared.
void TestLineMeterSettings::settersStoreOnlyChanges()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);

    TvrLineMeterScale scale;
    TvrRegion region;
    TVrLiniarIndicator indicator;
    // Any name other than "scale" or "region" falls through to the indicator.
    TVrPersistent* target = object == QLatin1String("scale") ? static_cast<TVrPersistent*>(&scale)
                          : object == QLatin1String("region") ? static_cast<TVrPersistent*>(&region)
                                                              : static_cast<TVrPersistent*>(&indicator);
    TChangeCounter changes(*target);
    const QVariant before = target->property(property.constData());
    // An invalid QVariant means the name is not a readable property, so the comparisons below
    // would prove nothing.
    QVERIFY(before.isValid());
    // If the row's value equalled the starting value, the expected single report would not be a
    // real change.
    QVERIFY(before != value);

    QVERIFY(target->setProperty(property.constData(), value));
    QCOMPARE(target->property(property.constData()), value);
    QCOMPARE(changes.count, 1);

    // Writing the same value again must still succeed as a property write, but the count must stay
    // at 1.
    QVERIFY(target->setProperty(property.constData(), value));
    QCOMPARE(changes.count, 1); // the same value again reports nothing
}

// Each row sets Max and Min, optionally switches to logarithmic, and then makes one change that is
// either kept or refused. For example, "type refused while Min below 0" sets Max 2 and Min -1.
// Switching to logarithmic then leaves the scale linear, with no report.
void TestLineMeterSettings::logarithmicRefusals_data()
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
    // Rows 101 and 103 together fix the bound while logarithmic: Min -1 is refused and Min stays
    // 1, while Min 0 is kept.
    QTest::newRow("Min refused while logarithmic") << 100.0 << 1.0 << true << "min" << -1.0 << false;
    QTest::newRow("Max refused while logarithmic") << 100.0 << 1.0 << true << "max" << -5.0 << false;
    QTest::newRow("Min 0 accepted while logarithmic") << 100.0 << 1.0 << true << "min" << 0.0 << true;
    QTest::newRow("negative Min accepted while linear") << 100.0 << 1.0 << false << "min" << -1.0 << true;
}

void TestLineMeterSettings::logarithmicRefusals()
{
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(bool, logarithmicFirst);
    QFETCH(QString, change);
    QFETCH(double, value);
    QFETCH(bool, accepted);

    // The setup runs before the counter is attached, so none of its reports are counted.
    TvrLineMeterScale scale;
    scale.SetMax(max);
    scale.SetMin(min);
    if (logarithmicFirst) {
        scale.SetScaleType(voLogarithmic);
        // Confirms that the switch took effect, so the logarithmic rows really start from a
        // logarithmic scale.
        QCOMPARE(scale.ScaleType(), voLogarithmic);
    }
    TChangeCounter changes(scale);
    if (change == QLatin1String("type")) {
        scale.SetScaleType(voLogarithmic);
        // A refused switch must leave the type at voLinear, the type a new scale starts with in
        // these rows.
        QCOMPARE(scale.ScaleType(), accepted ? voLogarithmic : voLinear);
    } else if (change == QLatin1String("max")) {
        scale.SetMax(value);
        QCOMPARE(scale.Max(), accepted ? value : max);
    } else {
        scale.SetMin(value);
        QCOMPARE(scale.Min(), accepted ? value : min);
    }
    // A refused change must report nothing, and an accepted one must report exactly once.
    QCOMPARE(changes.count, accepted ? 1 : 0);
}

// BeginUpdate nests: setters inside the bracket do not report, and a single report follows once
// the last EndUpdate brings the count back to 0.
void TestLineMeterSettings::updateBracket()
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

    // EndUpdate with the count already at 0 keeps it at 0, yet still sends a report.
    region.EndUpdate(); // an extra EndUpdate does not go below 0 ...
    QCOMPARE(region.UpdateCount(), 0);
    QCOMPARE(changes.count, 2); // ... and reports once more
    region.SetColor(clRed);
    QCOMPARE(changes.count, 3); // and reports still arrive

    // Clears the callback; a setter must then still store its value without calling anything.
    region.SetOnChange({});
    region.SetColor(clGreen); // no callback: nothing to call
    QCOMPARE(region.Color(), clGreen);
}

// The built-in marker is a 6 by 9 picture. In rows, 'B' marks a blue pixel and 'O' an olive one
// (128, 128, 0). The blue forms an arrow whose widest row is row 4, four pixels across.
void TestLineMeterSettings::builtInBitmap()
{
    const QImage bitmap = LineMeter::DefaultIndicatorBitmap();
    QCOMPARE(bitmap.size(), QSize(6, 9));
    const char* const rows[9] = {"OOOOOO", "OBOOOO", "OBBOOO", "OBBBOO", "OBBBBO",
                                 "OBBBOO", "OBBOOO", "OBOOOO", "OOOOOO"};
    // TransparentCopy clears the alpha of every pixel with the bottom-left pixel's colour, here at
    // (0, 8), which is olive. Each 'B' must come out opaque and each 'O' transparent.
    const QImage drawn = LineMeter::TransparentCopy(bitmap);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool blue = rows[y][x] == 'B';
            QCOMPARE(bitmap.pixel(x, y), blue ? qRgb(0, 0, 255) : qRgb(128, 128, 0));
            // olive, the bottom-left pixel's colour, is the transparent one
            QCOMPARE(qAlpha(drawn.pixel(x, y)), blue ? 255 : 0);
        }
    }
    // A new indicator starts with the built-in picture.
    TVrLiniarIndicator indicator;
    QCOMPARE(indicator.Bitmap(), bitmap);
}

// A 4 by 4 red picture with one green pixel at (1, 1). The bottom-left pixel is red, so every red
// pixel of the drawn copy is transparent and only the green one stays opaque.
void TestLineMeterSettings::bitmapSetting()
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

    // QImage shares its data and detaches when written, so this checks that the stored image does
    // not change through the caller's picture.
    picture.fill(Qt::blue); // the indicator holds its own copy
    QCOMPARE(indicator.Bitmap().pixel(1, 1), qRgb(0, 255, 0));

    // An empty QImage restores the built-in picture, and this counts as a change: the count goes
    // from 1 to 2.
    indicator.SetBitmap(QImage()); // an empty picture brings back the arrow
    QCOMPARE(indicator.Bitmap(), LineMeter::DefaultIndicatorBitmap());
    QCOMPARE(changes.count, 2);
}

// Runs the cases under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestLineMeterSettings)
#include "tst_linemetersettings.moc"
