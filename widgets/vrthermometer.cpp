// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrthermometer.h"

#include "vraccessible.h"
#include "vrnumberformat.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// NaN counts as equal to NaN here, so storing NaN over NaN is no change and repaints nothing.
bool SameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

TvrThermoMeter::TvrThermoMeter(QWidget* parent)
    : TVrGraphicImageControl(parent)
    , FFormatText(QStringLiteral("%s"))
{
    InstallVrAccessible();
    SetTransparent(true);
    SetFontColor(clBlack);
    // FShown must hold what is on screen before the first RefreshShown compares against it.
    FShown = Shown();
}

TvrThermoMeter::TShown TvrThermoMeter::Shown() const
{
    const TThermoLayout l = ThermoLayout(size(), FOffset, FHeightMax);
    // A hidden marker keeps row -1, so showing or hiding it changes the result even when the value
    // stays put; the value marker takes the same row as the column top.
    TShown s;
    s.column = ThermoColumnTop(l, FValue, FMin, FMax);
    if (FSetPointVisible)
        s.setPoint = ThermoColumnTop(l, FSetPoint, FMin, FMax);
    if (FPeakMinVisible)
        s.peakMin = ThermoColumnTop(l, FPeakMin, FMin, FMax);
    if (FPeakMaxVisible)
        s.peakMax = ThermoColumnTop(l, FPeakMax, FMin, FMax);
    if (FValueMarkerVisible)
        s.value = ThermoColumnTop(l, FValue, FMin, FMax);
    return s;
}

void TvrThermoMeter::RefreshShown()
{
    const TShown s = Shown();
    if (s == FShown)
        return;
    const TShown before = FShown;
    FShown = s;
    // Only the rows of the bore between the old and the new column top, and
    // the markers that moved, change.
    const TThermoLayout l = ThermoLayout(size(), FOffset, FHeightMax);
    QRect area;
    if (s.column != before.column) {
        const int from = std::min(s.column, before.column);
        const int to = std::max(s.column, before.column);
        // The strip between both tops, with a margin of one pixel sideways and two rows up and
        // down, is all of the bore that a move of the column can change.
        area |= QRect(QPoint(l.bore.left(), from), QPoint(l.bore.right(), to)).adjusted(-1, -2, 1, 2);
    }
    const int tip = l.glass.left() - 1;
    auto marker = [&](int was, int now) {
        if (was == now)
            return;
        for (int y : {was, now})
            if (y >= 0)
                area |= QRect(QPoint(tip - 11, y - 8), QPoint(tip + 2, y + 8));
    };
    marker(before.setPoint, s.setPoint);
    marker(before.peakMin, s.peakMin);
    marker(before.peakMax, s.peakMax);
    marker(before.value, s.value);
    RequestRepaint(area.isEmpty() ? rect() : area);
}

void TvrThermoMeter::ScaleChanged()
{
    // A scale or layout change may move every row, so FShown is taken afresh before the full
    // repaint.
    FShown = Shown();
    RequestRepaint();
}

void TvrThermoMeter::resizeEvent(QResizeEvent* event)
{
    // Clearing the cached glass makes the next Paint build the outline for the new size.
    FGlass = {};
    // Qt repaints a resized control by itself.
    FShown = Shown();
    TVrGraphicImageControl::resizeEvent(event);
}

void TvrThermoMeter::SetValue(double value)
{
    if (SameDouble(value, FValue))
        return;
    FValue = value;
    // A window configuring the meter as a whole is not a measurement.
    if (!Loading() && !std::isnan(value)) {
        // A NaN peak, left by ResetPeaks while the value was NaN, is seeded by the next real
        // value. Peaks start at 0 with the value, so after construction SetValue(50) gives PeakMin
        // 0 and PeakMax 50.
        if (std::isnan(FPeakMin) || value < FPeakMin)
            FPeakMin = value;
        if (std::isnan(FPeakMax) || value > FPeakMax)
            FPeakMax = value;
    }
    RefreshShown();
    // The screen reader is told of every stored change, including one that moved no pixel.
    VrAccessibleValueChanged(this);
}

void TvrThermoMeter::ResetPeaks()
{
    FPeakMin = FValue;
    FPeakMax = FValue;
    RefreshShown();
}

namespace {

// Stores v in field when it differs; true when it did.
template <class T>
bool Assign(T& field, const T& v)
{
    if (field == v)
        return false;
    field = v;
    return true;
}

// For double arguments this overload wins over the template, so storing NaN again is no change.
bool Assign(double& field, double v)
{
    if (SameDouble(field, v))
        return false;
    field = v;
    return true;
}

} // namespace

// These setters repaint everything through ScaleChanged even when no row in Shown moves, so a
// colour or label change still reaches the screen.
void TvrThermoMeter::SetMin(double v) { if (Assign(FMin, v)) ScaleChanged(); }
void TvrThermoMeter::SetMax(double v) { if (Assign(FMax, v)) ScaleChanged(); }
void TvrThermoMeter::SetStep(double v) { if (Assign(FStep, v)) ScaleChanged(); }
void TvrThermoMeter::SetSmallStep(double v) { if (Assign(FSmallStep, v)) ScaleChanged(); }
void TvrThermoMeter::SetOffset(int v) { if (Assign(FOffset, v)) ScaleChanged(); }
void TvrThermoMeter::SetHeightMax(int v) { if (Assign(FHeightMax, v)) ScaleChanged(); }
void TvrThermoMeter::SetHeightMin(int v) { if (Assign(FHeightMin, v)) ScaleChanged(); }
void TvrThermoMeter::SetScaleColor(TColor v) { if (Assign(FScaleColor, v)) ScaleChanged(); }
void TvrThermoMeter::SetFormatText(const QString& v) { if (Assign(FFormatText, v)) ScaleChanged(); }
void TvrThermoMeter::SetColumnColor(TColor v) { if (Assign(FColumnColor, v)) ScaleChanged(); }
// Visibility only moves marker rows, which RefreshShown compares, so only the affected marker
// areas are repainted.
void TvrThermoMeter::SetSetPointVisible(bool v) { if (Assign(FSetPointVisible, v)) RefreshShown(); }
void TvrThermoMeter::SetPeakMinVisible(bool v) { if (Assign(FPeakMinVisible, v)) RefreshShown(); }
void TvrThermoMeter::SetPeakMaxVisible(bool v) { if (Assign(FPeakMaxVisible, v)) RefreshShown(); }
void TvrThermoMeter::SetValueMarkerVisible(bool v) { if (Assign(FValueMarkerVisible, v)) RefreshShown(); }

void TvrThermoMeter::SetDecimals(int decimals)
{
    // Clamping comes before the comparison, so asking for 20 while 15 is stored changes nothing.
    decimals = std::clamp(decimals, 0, 15);
    if (decimals == FDecimals)
        return;
    FDecimals = decimals;
    ScaleChanged();
}

void TvrThermoMeter::SetSetPoint(double value)
{
    if (Assign(FSetPoint, value))
        RefreshShown();
}

TThermoLayout ThermoLayout(QSize size, int offset, int heightMax)
{
    // For a 100x200 control with offset 20 and HeightMax 14: yMax 20, yMin 180, tubeX 30, bulb
    // centre row min(196, 185) = 185, bore x 26..33 over rows 6..176, glass x 22..37 over rows
    // 2..185, axis at 42, labels from 59.
    TThermoLayout l;
    const int w = std::max(size.width(), 0);
    const int h = std::max(size.height(), 0);
    l.yMax = offset;
    l.yMin = h - offset;
    l.tubeX = int(w * 0.30);
    l.bulbRadius = 13;
    l.bulbInnerRadius = 9;
    // The bulb hangs below the scale's bottom end, inside the control.
    const int bulbY = std::min(l.yMin + l.bulbRadius + 3, h - l.bulbRadius - 2);
    l.bulbCentre = QPoint(l.tubeX, bulbY);
    // The tube reaches 20 px above the scale's top end (less when the offset
    // leaves no room), so values a little above Max still show.
    const int boreTop = std::max(6, offset - 20);
    const int boreBottom = bulbY - l.bulbInnerRadius;
    // Taking the larger end keeps the bore from turning upside down on a control too short for the
    // bulb.
    l.bore = QRect(QPoint(l.tubeX - 4, boreTop), QPoint(l.tubeX + 3, std::max(boreTop, boreBottom)));
    l.glass = QRect(QPoint(l.tubeX - 8, boreTop - 4), QPoint(l.tubeX + 7, bulbY));
    l.axisX = l.glass.right() + 5;
    l.labelX = l.axisX + std::max(heightMax, 0) + 3;
    return l;
}

TVrScaleMap ThermoRiseMap(double min, double max, int yMin, int yMax)
{
    // The pixel end is computed in double, so yMin - yMax cannot overflow int. For 0..100 on rows
    // 180..20 the map runs 0..160, and 50 rises 80 px.
    return TVrScaleMap(min, max, 0, double(yMin) - double(yMax));
}

// For 0..100 on rows 180..20, the value 50 lands on row 180 - 80 = 100 and 125 on row -20, which
// ThermoColumnTop later clamps.
int ThermoValueToY(double v, double min, double max, int yMin, int yMax)
{
    // NaN, and every value of a scale with Max = Min, rise by 0
    return yMin - ThermoRiseMap(min, max, yMin, yMax).Pixel(v);
}

int ThermoColumnTop(const TThermoLayout& layout, double v, double min, double max)
{
    // NaN is caught first and empties the tube; through ThermoValueToY it would sit at yMin, which
    // need not be the bore's bottom.
    if (std::isnan(v))
        return layout.bore.bottom();
    return std::clamp(ThermoValueToY(v, min, max, layout.yMin, layout.yMax), layout.bore.top(),
                      layout.bore.bottom());
}

QVector<double> ThermoTickValues(double min, double max, double step)
{
    QVector<double> values{min};
    // Max = Min yields the single tick at Min, and a NaN end also yields only the first value,
    // Min.
    if (max == min || std::isnan(max) || std::isnan(min))
        return values;
    const double span = max - min;
    // Max below Min, a step not above 0 or NaN, an infinite span or more than MaxTicks steps skip
    // the loop and leave Min and Max; the bound also keeps the loop finite.
    if (span > 0 && step > 0 && std::isfinite(span) && span / step <= TvrThermoMeter::MaxTicks) {
        // The tolerance stops a tick that misses Max only by rounding from doubling it. Step 20 on
        // 0..100 gives 0, 20, 40, 60, 80, 100; step 30 gives 0, 30, 60, 90, 100.
        const double eps = span * 1e-9;
        for (int i = 1;; ++i) {
            const double v = min + i * step;
            if (v >= max - eps)
                break;
            values.append(v);
        }
    }
    values.append(max);
    return values;
}

QString ThermoLabelText(double v, int decimals, const QString& format)
{
    decimals = std::clamp(decimals, 0, 15);
    QLocale locale;
    QString number;
    if (std::isfinite(v)) {
        number = VrNumber::FixedText(VrNumber::RoundDecimal(v, decimals), decimals, locale.decimalPoint());
    } else {
        // no read-out rounds these; written as Qt writes them
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        number = locale.toString(v, 'f', decimals);
    }
    QString text = format;
    // Only the first "%s" is replaced; a later one stays as text.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, number);
    return text;
}

void TvrThermoMeter::Paint()
{
    QPainter& p = *DestCanvas();
    const QColor column = VrColor(FColumnColor);
    const QColor scale = VrColor(FScaleColor);
    const TThermoLayout l = ThermoLayout(size(), FOffset, FHeightMax);
    const QPointF bc = l.bulbCentre;

    // Glass: the tube with its round top and the bulb, one outline.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tube = QRectF(l.glass).adjusted(0, 0, 1, 1);
    // The outline depends on the layout alone: made once per layout.
    if (!FGlass.valid || FGlass.layoutGlass != l.glass || FGlass.bulbCentre != l.bulbCentre
        || FGlass.bulbRadius != l.bulbRadius) {
        QPainterPath glass;
        glass.addRoundedRect(tube, tube.width() / 2, tube.width() / 2);
        glass.addEllipse(bc + QPointF(0.5, 0.5), l.bulbRadius, l.bulbRadius);
        // Simplifying merges tube and bulb into one outline, so the pen draws no seam where they
        // overlap.
        FGlass.path = glass.simplified();
        FGlass.layoutGlass = l.glass;
        FGlass.bulbCentre = l.bulbCentre;
        FGlass.bulbRadius = l.bulbRadius;
        FGlass.valid = true;
    }
    const QPainterPath& glass = FGlass.path;
    QLinearGradient shine(tube.left(), 0, tube.right(), 0);
    shine.setColorAt(0.0, QColor(196, 202, 208));
    shine.setColorAt(0.35, QColor(250, 252, 255));
    shine.setColorAt(1.0, QColor(168, 174, 182));
    p.setPen(QPen(QColor(96, 100, 108), 1.0));
    p.setBrush(shine);
    p.drawPath(glass);

    // The bore, empty glass above the column.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.fillRect(l.bore, QColor(236, 240, 244));

    // The mercury in the bulb, then the column rising out of it.
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient mercury(bc + QPointF(-3, -3), l.bulbInnerRadius * 1.6);
    mercury.setColorAt(0.0, column.lighter(140));
    mercury.setColorAt(0.45, column);
    mercury.setColorAt(1.0, column.darker(130));
    p.setBrush(mercury);
    p.drawEllipse(bc + QPointF(0.5, 0.5), l.bulbInnerRadius, l.bulbInnerRadius);
    // The column is drawn without antialiasing so it fills whole pixel rows, the same rows
    // RefreshShown repaints.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int top = ThermoColumnTop(l, FValue, FMin, FMax);
    // The column runs from its top down into the bulb, to 3 px above the bulb's centre, so it
    // joins the mercury drawn just before.
    const int foot = l.bulbCentre.y() - 3;
    p.fillRect(QRect(QPoint(l.bore.left(), top), QPoint(l.bore.right(), foot)), column);
    p.fillRect(QRect(QPoint(l.bore.left() + 1, top), QPoint(l.bore.left() + 1, foot)), column.lighter(150));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(bc + QPointF(-3.5, -1.5), 2.2, 2.2);

    // The scale: axis, minor ticks, major ticks (over the minor ones), labels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(scale, 1));
    auto y = [&](double v) { return ThermoValueToY(v, FMin, FMax, l.yMin, l.yMax); };
    p.drawLine(l.axisX, l.yMax, l.axisX, l.yMin);
    for (double v : ThermoTickValues(FMin, FMax, FSmallStep))
        p.drawLine(l.axisX, y(v), l.axisX + FHeightMin, y(v));
    const QVector<double> majors = ThermoTickValues(FMin, FMax, FStep);
    for (double v : majors)
        p.drawLine(l.axisX, y(v), l.axisX + FHeightMax, y(v));
    p.setPen(VrColor(FontColor()));
    p.setFont(font());
    const QFontMetrics fm(font());
    const QRect area = PaintArea();
    for (double v : majors) {
        const int th = fm.height();
        // The box is 1000 px wide so long labels are not cut; each is left-aligned from labelX and
        // centred on its tick row.
        const QRect box(l.labelX, y(v) - th / 2, 1000, th);
        // A label wholly outside this paint draws nothing there.
        if (!box.adjusted(-4, -4, 4, 4).intersects(area))
            continue;
        const QString text = ThermoLabelText(v, FDecimals, FFormatText);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    // Markers left of the tube, pointing at it.
    p.setRenderHint(QPainter::Antialiasing);
    auto marker = [&](bool visible, double v, const QColor& color) {
        if (!visible)
            return;
        // Markers take the column's clamped row, the row Shown records, plus half a pixel to
        // centre the antialiased triangle on it.
        const double my = ThermoColumnTop(l, v, FMin, FMax) + 0.5;
        const double tip = l.glass.left() - 1;
        const QPolygonF tri({QPointF(tip, my), QPointF(tip - 9, my - 5), QPointF(tip - 9, my + 5)});
        p.setPen(QPen(scale, 1));
        p.setBrush(color);
        p.drawPolygon(tri);
    };
    marker(FSetPointVisible, FSetPoint, QColor(0, 128, 0));
    marker(FPeakMinVisible, FPeakMin, QColor(0, 0, 255));
    marker(FPeakMaxVisible, FPeakMax, QColor(255, 0, 0));
    marker(FValueMarkerVisible, FValue, scale);
}

QString TvrThermoMeter::AccessibleValue() const
{
    // The bare "%s" format leaves FormatText out of what a screen reader hears; only the unit
    // follows the number.
    const QString number = ThermoLabelText(FValue, FDecimals, QStringLiteral("%s"));
    return FUnit.isEmpty() ? number : number + QLatin1Char(' ') + FUnit;
}
