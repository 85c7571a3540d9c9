// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter widget: its label text in the user's locale, the
// construction of fresh and window-built meters, peak tracking, the
// out-of-range event, loading, direction, its update bracket and replacing
// its scale, bands and markers. Its geometry, settings objects and painting
// have suites of their own (tst_linemetergeometry, tst_linemetersettings,
// tst_linemeterpaint).
#include "vrLineMeter.h"

#include "labelrows.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// Exercises the line meter through its public setters, reading its properties back and counting
// the repaintRequested and OnOutofRange signals with QSignalSpy. A meter built without a parent
// starts with a filled-in range, bands and markers, while one given a parent window starts with
// all values at zero. Most tests use a window-built meter and set Max to 10, so that a value such
// as 12 lies outside the scale. The C locale is made the default once, and formatLabel swaps in
// each row's locale only while that row runs. Loading and the BeginUpdate/EndUpdate bracket hold
// the meter's reactions back until they end.
class TestLineMeter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formatLabel_data();
    void formatLabel();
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
    void replaceSubObjects();
};

void TestLineMeter::initTestCase()
{
    // A fixed C locale keeps number formatting independent of the machine running the tests, and
    // it is the state that formatLabel's scope restores.
    QLocale::setDefault(QLocale::c());
}

void TestLineMeter::formatLabel_data()
{
    // AddLabelRows adds the columns fetched below: locale, v, decimals, pattern and expected.
    AddLabelRows();
}

void TestLineMeter::formatLabel()
{
    QFETCH(QLocale, locale);
    QFETCH(double, v);
    QFETCH(int, decimals);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    // the meter uses the user's locale
    struct TLocaleScope {
        // The destructor puts C back even when a QCOMPARE fails and returns early, so one row's
        // locale cannot leak into later rows; the meter is declared after the scope and is
        // destroyed before it.
        explicit TLocaleScope(const QLocale& l) { QLocale::setDefault(l); }
        ~TLocaleScope() { QLocale::setDefault(QLocale::c()); }
    } scope(locale);
    TvrLineMeter meter;
    // FormatLabel takes its decimals and pattern from the scale, so the meter is configured
    // through Scale().
    meter.Scale()->SetDecimals(decimals);
    meter.Scale()->SetFormatText(pattern);
    QCOMPARE(meter.FormatLabel(v), expected);
}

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

    // The default 90 by 230 geometry is the size that direction() later expects to swap to 230 by
    // 90.
    QCOMPARE(meter.geometry(), QRect(0, 0, 90, 230));
    QCOMPARE(meter.Color(), clSilver);
    QCOMPARE(meter.FontColor(), clBlue);
    QCOMPARE(meter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(meter.font().pixelSize(), 13);
    // The opaque-paint attribute matches Transparent() being false.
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

    // Fresh meter: the range 50..150 is split into three bands of 100/3 ≈ 33.33, giving 50–83.33,
    // 83.33–116.67 and 116.67–150.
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
        // Window-built meter: range, bands and markers are all zero, and every marker is a blue
        // bitmap.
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
    // The spies are created after SetMax(10), so that setup step is not counted.
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    QSignalSpy outOfRange(&meter, &TvrLineMeter::OnOutofRange);

    // 12 is above Max 10, which gives one repaint and one out-of-range event.
    meter.Value()->SetValue(12);
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(outOfRange.count(), 1);

    // Setting the same value again emits neither signal, so events follow changes and not calls.
    meter.Value()->SetValue(12);
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(outOfRange.count(), 1);
}

void TestLineMeter::peakTracking()
{
    TvrLineMeter m; // fresh: Value 100, PeakMin 70, PeakMax 140
    QCOMPARE(m.Value()->Value(), 100.0);
    // 2.5 is below PeakMin 70, so PeakMin drops to it, while PeakMax stays at 140.
    m.Value()->SetValue(2.5);
    QCOMPARE(m.PeakMin()->Value(), 2.5);
    QCOMPARE(m.PeakMax()->Value(), 140.0);
    // 3.1 lies between the peaks 2.5 and 145... no, 2.5 and 140, so neither peak moves.
    m.Value()->SetValue(3.1);
    QCOMPARE(m.PeakMin()->Value(), 2.5);
    QCOMPARE(m.PeakMax()->Value(), 140.0);
    m.Value()->SetValue(145);
    QCOMPARE(m.PeakMax()->Value(), 145.0);

    // a peak set past the value is undone at once
    m.PeakMax()->SetValue(100);
    // The value is 145, so a PeakMax of 100 snaps back to 145; below, a PeakMin of 200 likewise
    // snaps to 145.
    QCOMPARE(m.PeakMax()->Value(), 145.0);
    m.PeakMin()->SetValue(200);
    QCOMPARE(m.PeakMin()->Value(), 145.0);
}

void TestLineMeter::outOfRange_data()
{
    QTest::addColumn<QList<double>>("values");     // successive Value.Value settings
    QTest::addColumn<bool>("thenSetPoint");         // then change SetPoint.Value
    QTest::addColumn<int>("events");

    // With the range 0..10, 12 lies above the scale.
    QTest::newRow("above Max") << QList<double>{12} << false << 1;
    // Changing SetPoint while the value is still 12 raises a second event.
    QTest::newRow("SetPoint change while still above") << QList<double>{12} << true << 2;
    QTest::newRow("below Min") << QList<double>{-0.5} << false << 1;
    // Both bounds are inclusive: a value at Max or at Min raises nothing.
    QTest::newRow("at Max") << QList<double>{10} << false << 0;
    QTest::newRow("at Min") << QList<double>{5, 0} << false << 0;
    QTest::newRow("SetPoint change inside the range") << QList<double>{5} << true << 0;
    // 12 and 13 are outside, 5 is inside, and -1 is outside again, which gives three events.
    QTest::newRow("every change outside counts") << QList<double>{12, 13, 5, -1} << false << 3;
}

void TestLineMeter::outOfRange()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, thenSetPoint);
    QFETCH(int, events);

    QWidget window;
    TvrLineMeter meter(&window);
    // A window-built meter starts at 0..0, so only Max needs widening, and Min is set to 0
    // explicitly.
    meter.Scale()->SetMax(10);
    meter.Scale()->SetMin(0);
    QSignalSpy spy(&meter, &TvrLineMeter::OnOutofRange);
    for (double v : values)
        meter.Value()->SetValue(v);
    if (thenSetPoint)
        meter.SetPoint()->SetValue(3);
    QCOMPARE(spy.count(), events);
    // Each event carries the emitting meter as its only checked argument.
    for (const QList<QVariant>& call : spy)
        QCOMPARE(call.at(0).value<TvrLineMeter*>(), &meter);
}

void TestLineMeter::loadingHoldsReactions()
{
    TvrLineMeter meter; // fresh: 50..150, PeakMin 70, PeakMax 140
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);
    QSignalSpy outOfRange(&meter, &TvrLineMeter::OnOutofRange);
    // While loading, the values 500 and 1 leave the peaks at 140 and 70, and neither the step
    // change nor the caption change requests a repaint.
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
    // Leaving loading off swaps width and height; with loading on, the 90 by 230 size is kept.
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
    // With loading on, the direction still changes but the repaint count stays 0.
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
    // Three changes inside the bracket request nothing, and the closing EndUpdate requests exactly
    // one repaint.
    meter.BeginUpdate();
    meter.Scale()->SetMax(10);
    meter.Value()->SetValue(4);
    meter.SetShowRegions(false);
    QCOMPARE(repaints.count(), 0);
    meter.EndUpdate();
    QCOMPARE(repaints.count(), 1);
    meter.EndUpdate(); // unbalanced: ignored
    // The extra EndUpdate leaves the counter at 0 rather than taking it negative.
    QCOMPARE(meter.UpdateCount(), 0);
    QCOMPARE(repaints.count(), 1);
}

void TestLineMeter::replaceSubObjects()
{
    QWidget window;
    TvrLineMeter meter(&window);
    QSignalSpy repaints(&meter, &TVrGraphicImageControl::repaintRequested);

    // The unique_ptr hands ownership to the meter, and the raw pointer is kept to check identity
    // and to drive the new scale afterwards.
    auto scale = std::make_unique<TvrLineMeterScale>();
    TvrLineMeterScale* newScale = scale.get();
    meter.SetScale(std::move(scale));
    QCOMPARE(meter.Scale(), newScale);
    QCOMPARE(repaints.count(), 0);      // replacing the scale requests nothing ...
    newScale->SetMax(10);
    QCOMPARE(repaints.count(), 1);      // ... but its changes reach the meter

    // A null scale is ignored, so the previous replacement stays in place.
    meter.SetScale(nullptr);
    QCOMPARE(meter.Scale(), newScale);

    auto region = std::make_unique<TvrRegion>();
    TvrRegion* newRegion = region.get();
    // Replacing a band requests no repaint, so the count stays at 1.
    meter.SetRegion2(std::move(region));
    QCOMPARE(meter.Region2(), newRegion);
    QCOMPARE(repaints.count(), 1);

    auto value = std::make_unique<TVrLiniarIndicator>();
    TVrLiniarIndicator* newValue = value.get();
    meter.SetValue(std::move(value));
    QCOMPARE(meter.Value(), newValue);
    QCOMPARE(repaints.count(), 2);      // replacing a marker requests a repaint
    QSignalSpy outOfRange(&meter, &TvrLineMeter::OnOutofRange);
    // 11 is above the new scale's Max of 10, and PeakMax (0 on a window-built meter) rises to 11,
    // which shows that peak tracking follows the replacement marker.
    newValue->SetValue(11);
    QCOMPARE(outOfRange.count(), 1);    // the new marker is the tracked value
    QCOMPARE(meter.PeakMax()->Value(), 11.0);
}

QTEST_MAIN(TestLineMeter)
#include "tst_linemeter.moc"
