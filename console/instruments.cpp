// SPDX-License-Identifier: GPL-3.0-or-later
#include "instruments.h"

#include "vrLineMeter.h"
#include "vrthermometer.h"

#include <QFont>

void ConfigureAmperMeter(TvrLineMeter& meter)
{
    // The earlier loading flag is kept and put back at the end rather than cleared, so a call made
    // while the meter is already loading leaves it loading.
    const bool wasLoading = meter.Loading();
    meter.SetLoading(true);

    meter.setObjectName(QStringLiteral("AmperMeter"));
    meter.SetCaption(QStringLiteral("AmperMeter"));
    meter.setGeometry(280, 438, 97, 273);
    meter.setToolTip(QStringLiteral("Ampere Meter"));
    meter.setStatusTip(QStringLiteral("Ampere Meter"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    meter.setFont(font);
    meter.SetFontColor(clBlue);
    meter.SetDirection(voVertical);
    meter.SetShowRegions(true);
    meter.SetShowCaption(false);

    // The scale, the bands and the markers are objects the meter hands out by pointer; each is
    // changed in place through the reference.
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

    // Sets one band's colour and value range and shows it; the three bands below differ only in
    // these arguments.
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
    // Sets one peak marker as a coloured triangle at a value and shows it; PeakMin and PeakMax
    // share this helper.
    const auto peak = [](TVrLiniarIndicator& i, TColor color, double value) {
        i.SetShape(voTriangle);
        i.SetColor(color);
        i.SetValue(value);
        i.SetVisible(true);
    };
    peak(*meter.PeakMin(), clRed, 70);
    peak(*meter.PeakMax(), clYellow, 140);
    // The value marker is drawn as a line but left hidden; its value is still set to 100.
    TVrLiniarIndicator& value = *meter.Value();
    value.SetShape(voLine);
    value.SetColor(clAqua);
    value.SetValue(100);
    value.SetVisible(false);

    meter.SetLoading(wasLoading);
}

void ConfigureThermoMeter(TvrThermoMeter& meter)
{
    // Every setting below sits between BeginUpdate and EndUpdate, so the meter takes them as one
    // change.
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
    // ResetPeaks comes after SetValue, so the reset starts from the value just set.
    meter.SetValue(100);
    meter.ResetPeaks();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    meter.setFont(font);
    meter.SetFontColor(clBlack);
    meter.EndUpdate();
}
