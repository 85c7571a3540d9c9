// SPDX-License-Identifier: GPL-3.0-or-later
// The vertical thermometer: a glass tube with a bulb at its foot, a column
// of mercury that rises with Value, and a scale on the tube's right (axis,
// major and minor ticks, labels at the major ticks).
//
// The scale runs from Min at Offset pixels above the bottom edge to Max at
// Offset pixels below the top edge. The tube reaches a little beyond both
// ends: the column follows the value linearly also outside the scale, and is
// only clamped to the tube, so a value above Max fills the tube to its top
// and one below Min leaves the tube empty down to the bulb.
//
// Four markers can be shown left of the tube, each a small triangle pointing
// at it: the set point (green), the lowest value seen (blue), the highest
// value seen (red) and the value itself (in the scale colour).
#pragma once

#include "vrbase.h"
#include "vrscalemap.h"

#include <QColor>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

class TvrThermoMeter : public TVrGraphicImageControl {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(double Min READ Min WRITE SetMin)
    Q_PROPERTY(double Max READ Max WRITE SetMax)
    Q_PROPERTY(double Step READ Step WRITE SetStep)
    Q_PROPERTY(double SmallStep READ SmallStep WRITE SetSmallStep)
    Q_PROPERTY(int Offset READ Offset WRITE SetOffset)
    Q_PROPERTY(int HeightMax READ HeightMax WRITE SetHeightMax)
    Q_PROPERTY(int HeightMin READ HeightMin WRITE SetHeightMin)
    Q_PROPERTY(TColor ScaleColor READ ScaleColor WRITE SetScaleColor)
    Q_PROPERTY(QString FormatText READ FormatText WRITE SetFormatText)
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(TColor ColumnColor READ ColumnColor WRITE SetColumnColor)
    Q_PROPERTY(double SetPoint READ SetPoint WRITE SetSetPoint)
    Q_PROPERTY(bool SetPointVisible READ SetPointVisible WRITE SetSetPointVisible)
    Q_PROPERTY(bool PeakMinVisible READ PeakMinVisible WRITE SetPeakMinVisible)
    Q_PROPERTY(bool PeakMaxVisible READ PeakMaxVisible WRITE SetPeakMaxVisible)
    Q_PROPERTY(bool ValueMarkerVisible READ ValueMarkerVisible WRITE SetValueMarkerVisible)
    Q_PROPERTY(double PeakMin READ PeakMin)
    Q_PROPERTY(double PeakMax READ PeakMax)
    Q_PROPERTY(QString Unit READ Unit WRITE SetUnit)
    Q_PROPERTY(QString AccessibleValue READ AccessibleValue)
public:
    // A plain thermometer: 0 to 100, major step 20, minor step 5, offset 20,
    // ticks 14 and 8 px, black scale, "%s", no decimals, red column, no
    // markers, value 0; transparent (whatever it sits on shows around the
    // tube), labels in the widget's font and FontColor (black). A window
    // sets its own scale and look, best inside BeginUpdate/EndUpdate.
    explicit TvrThermoMeter(QWidget* parent = nullptr);

    double Value() const { return FValue; }
    // Stores the value when it differs and tracks the peaks; repaints only
    // when the column top (or a shown marker) moves by a pixel.
    void SetValue(double value);
    double Min() const { return FMin; }
    void SetMin(double min);
    double Max() const { return FMax; }
    void SetMax(double max);
    double Step() const { return FStep; }
    // Steps of 0 or below, or so small that more than MaxTicks ticks would be
    // drawn, draw only the ticks at the two ends of the scale.
    void SetStep(double step);
    double SmallStep() const { return FSmallStep; }
    void SetSmallStep(double step);
    int Offset() const { return FOffset; }
    void SetOffset(int offset);
    int HeightMax() const { return FHeightMax; }
    void SetHeightMax(int length);
    int HeightMin() const { return FHeightMin; }
    void SetHeightMin(int length);
    TColor ScaleColor() const { return FScaleColor; }
    void SetScaleColor(TColor color);
    QString FormatText() const { return FFormatText; }
    void SetFormatText(const QString& format);
    int Decimals() const { return FDecimals; }
    // Kept within 0..15.
    void SetDecimals(int decimals);
    TColor ColumnColor() const { return FColumnColor; }
    void SetColumnColor(TColor color);

    double SetPoint() const { return FSetPoint; }
    void SetSetPoint(double value);
    bool SetPointVisible() const { return FSetPointVisible; }
    void SetSetPointVisible(bool on);
    bool PeakMinVisible() const { return FPeakMinVisible; }
    void SetPeakMinVisible(bool on);
    bool PeakMaxVisible() const { return FPeakMaxVisible; }
    void SetPeakMaxVisible(bool on);
    bool ValueMarkerVisible() const { return FValueMarkerVisible; }
    void SetValueMarkerVisible(bool on);

    // The lowest and highest value set since construction or ResetPeaks
    // (values set while loading are not counted).
    double PeakMin() const { return FPeakMin; }
    double PeakMax() const { return FPeakMax; }
    // Both peaks to the present value.
    void ResetPeaks();

    // The unit a screen reader says after the value ("mm"); none by default.
    QString Unit() const { return FUnit; }
    void SetUnit(const QString& unit) { FUnit = unit; }
    // The value as a screen reader says it: with Decimals decimals and the unit.
    QString AccessibleValue() const;

    static constexpr int MaxTicks = 2000;

protected:
    void Paint() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pixel rows of what the value and the markers show; a change of the
    // value repaints only when this changes.
    struct TShown {
        int column = 0;
        int setPoint = -1, peakMin = -1, peakMax = -1, value = -1;
        bool operator==(const TShown&) const = default;
    };
    TShown Shown() const;
    // Repaints when what is shown moved.
    void RefreshShown();
    // A scale or look setting changed: always repaint.
    void ScaleChanged();

    double FValue = 0;
    double FMin = 0;
    double FMax = 100;
    double FStep = 20;
    double FSmallStep = 5;
    int FOffset = 20;
    int FHeightMax = 14;
    int FHeightMin = 8;
    TColor FScaleColor = clBlack;
    QString FFormatText;
    int FDecimals = 0;
    TColor FColumnColor = VrRGB(255, 0, 0);
    double FSetPoint = 0;
    bool FSetPointVisible = false;
    bool FPeakMinVisible = false;
    bool FPeakMaxVisible = false;
    bool FValueMarkerVisible = false;
    double FPeakMin = 0;
    double FPeakMax = 0;
    TShown FShown;
    QString FUnit;
    // The glass outline of the last layout painted.
    struct TGlass {
        QRect layoutGlass;
        QPoint bulbCentre;
        int bulbRadius = 0;
        QPainterPath path;
        bool valid = false;
    } FGlass;
};

// Where the parts of a thermometer of `size` lie. The tube's centre line is
// at 30 % of the width; the glass is 16 px wide with a 8 px bore; the bulb
// (radius 13, bore radius 9) sits below the scale's bottom end; the axis runs
// 4 px right of the glass, ticks go right from it, labels start 3 px beyond
// the major ticks.
struct TThermoLayout {
    int yMax = 0;          // screen y of the scale's Max: Offset
    int yMin = 0;          // screen y of the scale's Min: height - Offset
    int tubeX = 0;         // centre column of the tube
    QRect glass;           // the glass tube above the bulb, outside
    QRect bore;            // the channel inside it; the column top stays within its rows
    QPoint bulbCentre;
    int bulbRadius = 0;    // outside of the glass bulb
    int bulbInnerRadius = 0; // the mercury in the bulb
    int axisX = 0;
    int labelX = 0;
};

TThermoLayout ThermoLayout(QSize size, int offset, int heightMax);

// The scale as a map from values to the rise of the column above the
// scale's foot: Min at 0, Max at yMin - yMax pixels up, linear in between
// and beyond (not clamped).
TVrScaleMap ThermoRiseMap(double min, double max, int yMin, int yMax);

// The screen row of value v on the scale, not clamped: Min at yMin, Max at
// yMax, linear in between and beyond. The rise above yMin comes from
// ThermoRiseMap, rounded half to even (as the line meter rounds its
// positions) and saturating at +-1e6 px for far-off values. A scale with
// Max = Min puts every value at yMin.
int ThermoValueToY(double v, double min, double max, int yMin, int yMax);

// The top row of the column for value v: ThermoValueToY clamped to the bore,
// from bore.top() (tube full) down to bore.bottom() (tube empty, only the
// bulb filled). NaN leaves the tube empty.
int ThermoColumnTop(const TThermoLayout& layout, double v, double min, double max);

// The values of one family of ticks: Min, every Min + i * step strictly
// before Max, and Max. Only Min and Max when step is not above 0, when
// Max <= Min, or when there would be more than TvrThermoMeter::MaxTicks.
QVector<double> ThermoTickValues(double min, double max, double step);

// A scale label: v in fixed notation with `decimals` decimals (kept within
// 0..15), rounded as every read-out rounds (VrNumber::RoundDecimal), with
// the user's decimal separator and no thousands separators, put in place of
// the first "%s" of `format` (a format without "%s" is shown as it is).
QString ThermoLabelText(double v, int decimals, const QString& format);
