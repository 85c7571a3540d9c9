// SPDX-License-Identifier: GPL-3.0-or-later
// The live measurement: the display widgets, the 200 ms poll and the
// handling of the board's measurement replies.
#include "mainform.h"

#include "advpanel.h"
#include "codec.h"
#include "instruments.h"
#include "measurement.h"
#include "prompt.h"
#include "syscolors.h"
#include "vrarrow.h"
#include "vrdigitgroup.h"
#include "vrdisplay.h"
#include "vrreadout.h"
#include "vrLineMeter.h"
#include "vrthermometer.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr TColor kDisplayFace = VrRGB(133, 152, 124);

QLabel* DisplayLabel(QWidget* parent, const char* name, const char* text, int x, int y, int px, const QColor& color)
{
    auto* label = new QLabel(QLatin1String(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(PixelFont(QStringLiteral("Tahoma"), px));
    SetTextColor(label, color);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A read-out on the measurement panel: it paints the panel's face under
// itself, so a new value repaints the read-out alone.
QLineEdit* ReadOut(TAdvPanel* parent, const char* name, const char* what, const char* text, const char* hint,
                   QRect geometry)
{
    auto* edit = new TVrReadOut(QLatin1String(text), parent);
    edit->SetBackdrop(parent->FaceColor());
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(QLatin1String(what));
    edit->setReadOnly(true);
    edit->setGeometry(geometry);
    edit->setFont(PixelFont(QStringLiteral("Tahoma"), 24));
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, VrColor(clLime));
    edit->setPalette(p);
    SetHint(edit, QLatin1String(hint));
    return edit;
}

} // namespace

void TMainForm::BuildMeasurementDisplay()
{
    Display = new TVrDisplay(MeasurePanel);
    Display->setObjectName(QStringLiteral("Display"));
    Display->setGeometry(16, 40, 977, 364);
    Display->SetColor(kDisplayFace);
    Display->SetShadowColor1(VrRGB(102, 119, 94));
    Display->SetShadowColor2(kDisplayFace);
    Display->SetShadowLocation(TVrDisplay::slTopLeft);
    SetHint(Display, QStringLiteral("Displays movement distance in mm"));

    Distance = new TVrDigitGroup(Display);
    Distance->setObjectName(QStringLiteral("Distance"));
    Distance->setGeometry(24, 65, 873, 272);
    Distance->SetDigits(5);
    Distance->SetDecimals(2);
    Distance->SetLeadingZero(true);
    Distance->SetLitColor(clBlue);
    Distance->SetUnlitColor(kDisplayFace);
    Distance->SetOnlyLitSegments(true);
    Distance->SetTransparent(true);
    // The digits lie on the plain face, clear of the shadow band: they lay
    // themselves over it, so a new value repaints the digits alone.
    Distance->SetBackdrop(VrColor(kDisplayFace));
    Distance->SetValue(0);

    DisplayLabel(Display, "mm", "mm", 871, 280, 53, VrColor(clMaroon));
    DisplayLabel(Display, "BarDistance", "Measuring bar distance", 39, 11, 40, VrColor(clNavy));
    DisplayLabel(Display, "Direct", "Direction", 856, 26, 27, VrColor(clMaroon));

    Direction = new TVrArrow(Display);
    Direction->setObjectName(QStringLiteral("Direction"));
    Direction->setGeometry(903, 61, 57, 56);
    Direction->SetInactiveColor(clLime);
    Direction->SetActiveColor(clBlue);
    Direction->SetColor(kDisplayFace);
    Direction->SetDirection(TVrArrow::pdUp);
    Direction->SetActive(false);
    SetHint(Direction, QStringLiteral("Shows movement direction"));

    ThermoMeter = new TvrThermoMeter(MeasurePanel);
    ThermoMeter->setObjectName(QStringLiteral("ThermoMeter"));
    ThermoMeter->setGeometry(16, 410, 97, 295);
    ConfigureThermoMeter(*ThermoMeter);
    ThermoMeter->SetBackdrop(MeasurePanel->FaceColor()); // clear of the panel's frame
    SetHint(ThermoMeter, QStringLiteral("Thermometer"));

    AmperMeter = new TvrLineMeter(MeasurePanel);
    AmperMeter->setObjectName(QStringLiteral("AmperMeter"));
    AmperMeter->setGeometry(280, 438, 97, 273);
    ConfigureAmperMeter(*AmperMeter);
    SetHint(AmperMeter, QStringLiteral("Ampere Meter"));

    DisplayLabel(MeasurePanel, "TempDigital", "Temp. Digital", 135, 646, 16, QColor(Qt::black));
    DigTempMeter = ReadOut(MeasurePanel, "DigTempMeter", "Temperature", "0", "Displays thermometer digital value ",
                           {135, 671, 96, 37});
    DisplayLabel(MeasurePanel, "AmpDigital", "Ampere Digital", 383, 646, 16, QColor(Qt::black));
    DigAmeter = ReadOut(MeasurePanel, "DigAmeter", "Current", "0,0", "Displays amperes digital value",
                        {376, 671, 113, 37});
}

void TMainForm::ClearDistance()
{
    Distance->SetValue(0);
}

void TMainForm::HandleStartAck(const std::uint8_t* rx)
{
    if (!IsAckValid(rx) || rx[1] != ackOk)
        return;
    if (!MeasureTimer.isActive())
        MeasureTimer.start();
}

void TMainForm::MeasureTimerTimer()
{
    const TCommandFrame frame = MakeCommandFrame(fcMeasure);
    std::copy(frame.begin(), frame.end(), tx_byte.begin());
    try {
        ComPort1.Write(tx_byte.data(), int(frame.size()));
    } catch (...) {
        // One report, not one every 200 ms: the poll stops until the board
        // acknowledges a start or sends a measurement again. The timer's
        // guard shows the error box (none when the port was lost: that has
        // its own message).
        MeasureTimer.stop();
        throw;
    }
}

void TMainForm::HandleMeasurement(const std::uint8_t* rx)
{
    const auto m = DecodeMeasurement(rx);
    if (!m)
        return;
    if (!MeasureTimer.isActive())
        MeasureTimer.start();
    TMeasurementSample sample;
    sample.distance = m->distance;
    sample.direction = m->direction;
    sample.temperature = m->temperature;
    sample.current = m->current;
    sample.monotonicNs = SampleClockNs();
    sample.wallMs = QDateTime::currentMSecsSinceEpoch();
    emit MeasurementAccepted(sample);
}

void TMainForm::ShowMeasurement(const TMeasurementSample& m)
{
    Distance->SetValue(m.distance / 1000.0);
    if (m.direction == 1) {
        Direction->SetDirection(TVrArrow::pdUp);
        Direction->SetActive(false);
    } else if (m.direction == 2) {
        Direction->SetDirection(TVrArrow::pdDown);
        Direction->SetActive(true);
    }
    // A read-out that already shows the text is left alone (setText would
    // lay it out and repaint it all the same).
    const auto show = [](QLineEdit* readOut, const QString& text) {
        if (readOut->text() != text)
            readOut->setText(text);
    };
    show(DigTempMeter, QString::number(m.temperature));
    ThermoMeter->SetValue(m.temperature);
    const double amperes = m.current / 1000.0;
    show(DigAmeter, CurrentReadout(amperes));
    AmperMeter->Value()->SetValue(amperes);
}
