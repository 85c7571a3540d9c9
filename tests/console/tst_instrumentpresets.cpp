// SPDX-License-Identifier: GPL-3.0-or-later
// The settings the console gives its instruments (instruments.h): the
// ammeter and the thermometer of the measurement panel, each configured in
// one step with one repaint.
#include "instruments.h"
#include "vrLineMeter.h"
#include "vrthermometer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// Each slot builds a fresh instrument, applies the console's configure function, and checks the
// resulting properties and the number of repaint requests.
class TestInstrumentPresets : public QObject {
    Q_OBJECT
private slots:
    void ammeter_data();
    void ammeter();
    void thermometer();
    void thermometerInOneRepaint();
};

void TestInstrumentPresets::ammeter_data()
{
    // The ammeter is checked both with a parent window and with no parent, so the result must not
    // depend on ownership.
    QTest::addColumn<bool>("withOwner");
    QTest::newRow("built by a window") << true;
    QTest::newRow("fresh instance") << false;
}

void TestInstrumentPresets::ammeter()
{
    QFETCH(bool, withOwner);
    QWidget window;
    TvrLineMeter meter(withOwner ? &window : nullptr);
    // The spy is attached before configuring, so it counts only the repaints that
    // ConfigureAmperMeter causes. Exactly one shows that all the settings were applied as a single
    // batch.
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    ConfigureAmperMeter(meter);
    QCOMPARE(repaints.count(), 1);
    // Loading() being false means configuration has finished, so later value changes are handled
    // normally.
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
    // The preset peaks of 70 and 140 lie on either side of the preset value of 100.
    QCOMPARE(meter.PeakMin()->Value(), 70.0);
    QCOMPARE(meter.PeakMax()->Value(), 140.0);
    QCOMPARE(meter.Value()->Value(), 100.0); // configured while loading: no peak tracked
    QVERIFY(!meter.Value()->Visible());
    QCOMPARE(meter.Value()->Shape(), voLine);
    QCOMPARE(meter.Value()->Color(), clAqua);

    // the first measurement
    meter.Value()->SetValue(0.35);
    // The first real value, 0.35, is below PeakMin's 70, so PeakMin drops to 0.35. PeakMax stays
    // at 140 because 0.35 does not exceed it.
    QCOMPARE(meter.PeakMin()->Value(), 0.35);
    QCOMPARE(meter.PeakMax()->Value(), 140.0);
}

void TestInstrumentPresets::thermometer()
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
    // Value and both peaks all start at 100, with no peak markers visible.
    QCOMPARE(meter.Value(), 100.0);
    QCOMPARE(meter.PeakMin(), 100.0);
    QCOMPARE(meter.PeakMax(), 100.0);
    QCOMPARE(meter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(meter.font().pixelSize(), 13);
    QCOMPARE(meter.FontColor(), clBlack);
    // The properties are reachable by name, as a window configuring it would.
    QCOMPARE(meter.property("SmallStep").toDouble(), 4.0);
    // HeightMax is read as an int and SmallStep as a double, matching the types of their getters
    // above.
    QCOMPARE(meter.property("HeightMax").toInt(), 25);
}

void TestInstrumentPresets::thermometerInOneRepaint()
{
    TvrThermoMeter meter;
    // The meter is given a real size before the spy is attached. The repaint from resize is
    // therefore not counted, and configuring must still request exactly one.
    meter.resize(97, 295);
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    ConfigureThermoMeter(meter);
    QCOMPARE(repaints.count(), 1);
}

QTEST_MAIN(TestInstrumentPresets)
#include "tst_instrumentpresets.moc"
