// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrLineMeter.h"

#include "vraccessible.h"
#include "vrnumberformat.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <cstdlib>

namespace LineMeter {

void DrawBitmap(QPainter& painter, const TBitmapPlacement& placement, const QImage& picture)
{
    // A zero width or height leaves nothing to draw, and a null picture has nothing to copy.
    if (picture.isNull() || placement.Width == 0 || placement.Height == 0)
        return;
    const bool mirrorX = placement.Width < 0;
    const bool mirrorY = placement.Height < 0;
    // A negative extent means the placement runs back from X or Y. The target rectangle therefore
    // starts at X + Width; for example X 40 and Width -16 cover 24 to 40, with the picture
    // flipped.
    const QRect target(mirrorX ? placement.X + placement.Width : placement.X,
                       mirrorY ? placement.Y + placement.Height : placement.Y,
                       std::abs(placement.Width), std::abs(placement.Height));
    if (mirrorX || mirrorY)
        painter.drawImage(target, picture.mirrored(mirrorX, mirrorY));
    else
        painter.drawImage(target, picture);
}

} // namespace LineMeter

// ---------------------------------------------------------------------------
// The meter

TvrLineMeter::TvrLineMeter(QWidget* owner)
    : TVrGraphicImageControl(owner)
{
    // Runs before any property is set, so the accessibility factory is in place for this widget.
    InstallVrAccessible();
    // 1. The control itself: opaque, 90 x 230 at the owner's origin, silver,
    //    Arial 10 points (13 pixels at 96 dpi) in blue.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setGeometry(0, 0, 90, 230);
    SetColor(clSilver);
    SetTransparent(false);
    FShowRegions = true;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    SetFontColor(clBlue);
    FShowCaption = false;

    // 2. The scale, with its own initial values.
    FScale = std::make_unique<TvrLineMeterScale>();
    // Routes the new scale's change notifications to ScaleChanged. Every replacement of the scale
    // repeats this.
    Connect(*FScale);

    // 3. A fresh instance gets a sample range.
    if (IsFreshInstance()) {
        // The scale's setters are used here, while the later sample values are written straight
        // into fields.
        FScale->SetMax(150);
        FScale->SetMin(50);
        FScale->SetOffset(20);
        FScale->SetStep(20);
        FScale->SetSmallStep(10);
        FScale->SetHeightMax(14);
        FScale->SetHeightMin(8);
    }

    // 4.
    FScale->FScaleType = voLinear;

    // 5. The bands.
    for (auto* region : {&FRegion1, &FRegion2, &FRegion3}) {
        *region = std::make_unique<TvrRegion>();
        Connect(**region);
    }
    FRegion1->FColor = clYellow;
    FRegion2->FColor = clGreen;
    FRegion3->FColor = clRed;

    // 6. The markers.
    for (auto* marker : {&FSetPoint, &FPeakMin, &FPeakMax, &FValue}) {
        *marker = std::make_unique<TVrLiniarIndicator>();
        Connect(**marker);
    }

    // 7. A fresh instance gets sample bands and markers, set directly.
    if (IsFreshInstance()) {
        // With the sample scale, t = (150 - 50) / 3 = 33.33. This splits the bands into 50 to
        // 83.33, 83.33 to 116.67 and 116.67 to 150, with the third band ending exactly at Max.
        // Plain field assignments run none of the change callbacks, so IndicatorChanged does not
        // run here: peaks are not adjusted and no out-of-range signal is raised.
        const double t = (FScale->FMax - FScale->FMin) / 3;
        FRegion1->FFromValue = FScale->FMin;
        FRegion1->FToValue = FScale->FMin + t;
        FRegion2->FFromValue = FRegion1->FToValue;
        FRegion2->FToValue = FRegion2->FFromValue + t;
        FRegion3->FFromValue = FRegion2->FToValue;
        FRegion3->FToValue = FScale->FMax;
        FDirection = voVertical;
        FSetPoint->FValue = t;
        FSetPoint->FVisible = false;
        FValue->FValue = 100;
        FValue->FVisible = true;
        FValue->FShape = voLine;
        FValue->FColor = clAqua;
        FPeakMin->FValue = 70;
        FPeakMin->FVisible = true;
        FPeakMin->FColor = clRed;
        FPeakMin->FShape = voTriangle;
        FPeakMax->FValue = 140;
        FPeakMax->FVisible = true;
        FPeakMax->FShape = voTriangle;
        FPeakMax->FColor = clYellow;
    }
    // 8. OnOutofRange starts unconnected.
}

// Releases the owned objects explicitly in declaration order, scale first. Implicit member
// destruction would use the reverse order.
TvrLineMeter::~TvrLineMeter()
{
    FScale.reset();
    FRegion1.reset();
    FRegion2.reset();
    FRegion3.reset();
    FSetPoint.reset();
    FPeakMin.reset();
    FPeakMax.reset();
    FValue.reset();
}

bool TvrLineMeter::IsFreshInstance() const
{
    // Without an owner the meter is a fresh instance; with one it is being
    // built by a window, which configures it afterwards.
    return parentWidget() == nullptr;
}

void TvrLineMeter::Connect(TvrLineMeterScale& scale)
{
    scale.SetOnChange([this](TVrPersistent* sender) { ScaleChanged(sender); });
}

void TvrLineMeter::Connect(TvrRegion& region)
{
    region.SetOnChange([this](TVrPersistent* sender) { RegionChanged(sender); });
}

void TvrLineMeter::Connect(TVrLiniarIndicator& indicator)
{
    indicator.SetOnChange([this](TVrPersistent* sender) { IndicatorChanged(sender); });
}

// Any change of the scale moves ticks, labels, bands and markers, so a repaint is requested
// without an area.
void TvrLineMeter::ScaleChanged(TVrPersistent*)
{
    RequestRepaint();
}

void TvrLineMeter::RegionChanged(TVrPersistent*)
{
    RequestRepaint();
}

void TvrLineMeter::IndicatorChanged(TVrPersistent* sender)
{
    // Screen readers are told only when the value marker itself changes, not when the set point or
    // a peak does.
    if (sender == FValue.get())
        VrAccessibleValueChanged(this);
    // While loading, peaks are not tracked and no out-of-range signal is raised. The peaks are
    // compared with the value marker's value whichever marker sent the change. For example, value
    // 160 with PeakMax 140 raises PeakMax to 160; with Max 150 the signal then fires.
    if (!Loading()) {
        const double v = FValue->FValue;
        if (v > FPeakMax->FValue)
            FPeakMax->FValue = v;
        if (v < FPeakMin->FValue)
            FPeakMin->FValue = v;
        if (v > FScale->FMax || v < FScale->FMin) {
            // A receiver of OnOutofRange may delete the meter. The guard turns null in that case,
            // and the method returns before touching members.
            const QPointer<TvrLineMeter> self(this);
            emit OnOutofRange(this);
            if (!self)
                return;
        }
    }
    // A change nobody sees (the hidden value marker moved, the peaks stayed)
    // costs no paint.
    if (FPaintedLooksValid && MarkerLooks() == FPaintedLooks)
        return;
    // Only the markers change: the places they were last painted and the
    // places they go to now.
    const QRegion area = FMarkerArea.united(MarkerArea());
    // An empty area falls back to the whole control.
    RequestRepaint(area.isEmpty() ? QRegion(rect()) : area);
}

QRegion TvrLineMeter::MarkerArea() const
{
    // Every marker counts, shown or not, so that a marker just shown or
    // hidden is repainted where it goes or was.
    const TLineMeterLayout layout = Layout();
    // Computed from a fresh layout rather than the stored meter rectangle, so the area follows the
    // present size and scale.
    const TMeterRect meter = LineMeter::CalcMeterRect(layout);
    QRegion area;
    for (const TVrLiniarIndicator* indicator : {FSetPoint.get(), FPeakMin.get(), FPeakMax.get(), FValue.get()}) {
        const int p = LineMeter::ValueToPosition(layout, meter, indicator->FValue);
        QRect r;
        switch (indicator->FShape) {
        case voLine: {
            const QLine line = LineMeter::LineMarker(layout, meter, p);
            // A marker line may run from larger to smaller coordinates. Normalizing gives the
            // rectangle a non-negative size.
            r = QRect(line.p1(), line.p2()).normalized();
            break;
        }
        case voTriangle:
            r = LineMeter::TriangleMarker(layout, meter, p).boundingRect();
            break;
        case voBitmap: {
            const TBitmapPlacement b = LineMeter::BitmapMarker(layout, meter, p, indicator->FBitmap.size());
            // A bitmap placement may have a negative width or height for mirroring (see
            // DrawBitmap), so it is normalized before use.
            r = QRect(b.X, b.Y, b.Width, b.Height).normalized();
            break;
        }
        }
        // Widens each marker's box by 2 pixels on every side.
        area += r.adjusted(-2, -2, 2, 2);
    }
    return area;
}

TvrLineMeter::TMarkerLooks TvrLineMeter::MarkerLooks() const
{
    const TLineMeterLayout layout = Layout();
    const TMeterRect meter = LineMeter::CalcMeterRect(layout);
    TMarkerLooks looks;
    int k = 0;
    for (const TVrLiniarIndicator* indicator : {FSetPoint.get(), FPeakMin.get(), FPeakMax.get(), FValue.get()}) {
        // Entries follow the fixed order: set point, low peak, high peak, value. A hidden marker
        // keeps the default look, so moving it leaves its entry unchanged.
        TMarkerLook& look = looks[std::size_t(k++)];
        if (!indicator->FVisible)
            continue;
        look.visible = true;
        look.position = LineMeter::ValueToPosition(layout, meter, indicator->FValue);
        look.shape = indicator->FShape;
        look.color = indicator->FColor;
        // The cache key of the drawn picture changes when the picture does, so a new bitmap counts
        // as a new look.
        look.bitmap = indicator->FShape == voBitmap ? indicator->FDrawnBitmap.cacheKey() : 0;
    }
    return looks;
}

const QFont& TvrLineMeter::TextFont()
{
    // Rebuilt only when the widget's font differs from the one the cached copy was made from.
    if (!FTextFontValid || FTextFontOf != font()) {
        FTextFontOf = font();
        FTextFont = font();
        // Whole-pixel glyph advances, so that a text measured TW pixels wide
        // ends TW pixels after its left edge.
        FTextFont.setStyleStrategy(QFont::NoAntialias);
        FTextFont.setHintingPreference(QFont::PreferFullHinting);
        FTextFontValid = true;
    }
    return FTextFont;
}

void TvrLineMeter::SetDirection(TVrDirection v)
{
    if (v == FDirection)
        return;
    if (!Loading()) {
        const QSize old = size();
        // A 90 x 230 meter becomes 230 x 90. While loading, the stored geometry is kept as given.
        resize(old.height(), old.width());
    }
    FDirection = v;
    RequestRepaint();
}

void TvrLineMeter::SetShowRegions(bool v)
{
    if (v == FShowRegions)
        return;
    FShowRegions = v;
    RequestRepaint();
}

void TvrLineMeter::SetShowCaption(bool v)
{
    if (v == FShowCaption)
        return;
    FShowCaption = v;
    RequestRepaint();
}

void TvrLineMeter::SetScale(std::unique_ptr<TvrLineMeterScale> scale)
{
    // A null scale is ignored, so FScale never becomes null; Layout and the paint steps
    // dereference it without a check.
    if (!scale || scale.get() == FScale.get())
        return;
    FScale = std::move(scale);
    Connect(*FScale);
}

// Shared by the three band setters; unlike ReplaceIndicator, it requests no repaint.
void TvrLineMeter::ReplaceRegion(std::unique_ptr<TvrRegion>& field, std::unique_ptr<TvrRegion> region)
{
    if (!region || region.get() == field.get())
        return;
    field = std::move(region);
    Connect(*field);
}

void TvrLineMeter::SetRegion1(std::unique_ptr<TvrRegion> region) { ReplaceRegion(FRegion1, std::move(region)); }
void TvrLineMeter::SetRegion2(std::unique_ptr<TvrRegion> region) { ReplaceRegion(FRegion2, std::move(region)); }
void TvrLineMeter::SetRegion3(std::unique_ptr<TvrRegion> region) { ReplaceRegion(FRegion3, std::move(region)); }

void TvrLineMeter::ReplaceIndicator(std::unique_ptr<TVrLiniarIndicator>& field,
                                    std::unique_ptr<TVrLiniarIndicator> indicator)
{
    if (!indicator || indicator.get() == field.get())
        return;
    field = std::move(indicator);
    Connect(*field);
    RequestRepaint();
}

void TvrLineMeter::SetSetPoint(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FSetPoint, std::move(i)); }
void TvrLineMeter::SetPeakMin(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FPeakMin, std::move(i)); }
void TvrLineMeter::SetPeakMax(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FPeakMax, std::move(i)); }
void TvrLineMeter::SetValue(std::unique_ptr<TVrLiniarIndicator> i) { ReplaceIndicator(FValue, std::move(i)); }

// A snapshot of the widget's size and the scale's settings, which the LineMeter geometry functions
// work from.
TLineMeterLayout TvrLineMeter::Layout() const
{
    TLineMeterLayout l;
    l.Width = width();
    l.Height = height();
    l.Direction = FDirection;
    l.Position = FScale->FPosition;
    l.Offset = FScale->Foffset;
    l.HeightMax = FScale->FHeightMax;
    l.HeightMin = FScale->FHeightMin;
    l.Max = FScale->FMax;
    l.Min = FScale->FMin;
    l.Linear = FScale->FScaleType == voLinear;
    return l;
}

// Stores the rectangle in the meter fields, which MeterRect and ValueToPosition read until the
// next call.
void TvrLineMeter::CalcMeterRect()
{
    const TMeterRect r = LineMeter::CalcMeterRect(Layout());
    meterTop = r.meterTop;
    meterLeft = r.meterLeft;
    meterHeight = r.meterHeight;
    meterWidth = r.meterWidth;
}

TMeterRect TvrLineMeter::MeterRect() const
{
    return {meterTop, meterLeft, meterHeight, meterWidth};
}

// Pairs the present layout with the rectangle stored by the last CalcMeterRect. Between paints the
// two may disagree after a resize or a scale change.
int TvrLineMeter::ValueToPosition(double v) const
{
    return LineMeter::ValueToPosition(Layout(), MeterRect(), v);
}

QString TvrLineMeter::FormatLabel(double v) const
{
    return VrNumber::FormatLabel(v, FScale->Fdecimals, FScale->FFormatText, QLocale());
}

// ---------------------------------------------------------------------------
// Painting

void TvrLineMeter::Paint()
{
    // Records the markers' area and looks before drawing, so IndicatorChanged compares against
    // what this paint shows. FPaintLayout and the meter rectangle must be set before any draw step
    // reads them. Bands come before the scale and the markers, so ticks and markers are drawn over
    // them.
    FMarkerArea = MarkerArea();
    FPaintedLooks = MarkerLooks();
    FPaintedLooksValid = true;
    FPaintLayout = Layout();
    CalcMeterRect();
    DrawCaption();
    DrawRegions();
    DrawMinLabel();
    DrawMaxLabel();
    DrawStepLabels();
    DrawScale();
    DrawIndicators();
}

void TvrLineMeter::BeginText()
{
    QPainter& canvas = *DestCanvas();
    // Each text step starts with the whole control as its rectangle. A transparent background
    // keeps text from painting boxes over the bands.
    TheRect = {0, 0, width(), height()};
    canvas.setBrush(Qt::NoBrush);
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setFont(TextFont());
    canvas.setPen(VrColor(FontColor()));
}

void TvrLineMeter::DrawTheText(const QString& text)
{
    // The style is recorded even when the text is skipped, so LastDrawStyle always reflects the
    // last attempt.
    DrawStyle = LineMeter::kDrawStyle;
    if (TheRect.Right <= TheRect.Left || TheRect.Bottom <= TheRect.Top)
        return; // clipped to nothing
    // Text whose rectangle misses the area being painted is skipped.
    if (!TheRect.ToQRect().intersects(PaintArea()))
        return; // drawn clipped to its rectangle, which this paint leaves alone
    DestCanvas()->drawText(TheRect.ToQRect(), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
}

void TvrLineMeter::DrawLabel(LineMeter::TLabelKind kind, double v, int p)
{
    const QString text = FormatLabel(v);
    // The metrics come from the canvas font set by BeginText, so every caller runs BeginText
    // first.
    const QFontMetrics fm = DestCanvas()->fontMetrics();
    const QSize size(fm.horizontalAdvance(text), fm.height());
    TheRect = LineMeter::LabelRect(FPaintLayout, kind, p, size);
    DrawTheText(text);
}

void TvrLineMeter::DrawCaption()
{
    if (!FShowCaption)
        return;
    BeginText();
    const QString text = Caption();
    const QFontMetrics fm = DestCanvas()->fontMetrics();
    TheRect = LineMeter::CaptionRect(FPaintLayout, QSize(fm.horizontalAdvance(text), fm.height()));
    DrawTheText(text);
}

void TvrLineMeter::DrawRegions()
{
    if (!FShowRegions)
        return;
    for (const TvrRegion* region : {FRegion1.get(), FRegion2.get(), FRegion3.get()})
        if (region->FVisible)
            DrawRegion(*region);
}

void TvrLineMeter::DrawRegion(const TvrRegion& region)
{
    // The rectangle of a band between its two values, on the meter rectangle of this paint.
    const TVrRect r = LineMeter::RegionRect(FPaintLayout, MeterRect(), region.FFromValue, region.FToValue);
    DestCanvas()->fillRect(r.ToQRect(), VrColor(region.FColor));
}

void TvrLineMeter::DrawMinLabel()
{
    if (!FScale->FVisible)
        return;
    BeginText();
    DrawLabel(LineMeter::TLabelKind::Min, FScale->FMin, 0);
}

void TvrLineMeter::DrawMaxLabel()
{
    if (!FScale->FVisible)
        return;
    BeginText();
    DrawLabel(LineMeter::TLabelKind::Max, FScale->FMax, 0);
}

void TvrLineMeter::DrawStepLabels()
{
    if (!FScale->FVisible)
        return;
    BeginText();
    const int n = LineMeter::TickCount(FScale->FMax, FScale->FMin, FScale->FStep);
    // The loop starts at 1, so the first step label is Min + Step. With the sample scale of 50 to
    // 150 and step 20, that is 70, then 90, and so on for TickCount labels. Min and Max have their
    // own steps.
    for (int i = 1; i <= n; ++i) {
        const double v = i * FScale->FStep + FScale->FMin;
        DrawLabel(LineMeter::TLabelKind::Step, v, ValueToPosition(v));
    }
}

void TvrLineMeter::DrawScale()
{
    if (!FScale->FVisible)
        return;
    QPainter& canvas = *DestCanvas();
    // Resets the composition mode so the tick lines are drawn over what is already there.
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setPen(QPen(VrColor(FScale->FColor), 1));
    const std::vector<QLine> lines = LineMeter::ScaleLines(FPaintLayout, MeterRect(), FScale->FStep, FScale->FSmallStep);
    canvas.drawLines(lines.data(), int(lines.size()));
}

void TvrLineMeter::DrawIndicators()
{
    for (const TVrLiniarIndicator* indicator : {FSetPoint.get(), FPeakMin.get(), FPeakMax.get(), FValue.get()})
        if (indicator->FVisible)
            DrawIndicator(*indicator);
}

void TvrLineMeter::DrawIndicator(const TVrLiniarIndicator& indicator)
{
    QPainter& canvas = *DestCanvas();
    const TMeterRect rect = MeterRect();
    // Positions come from the meter rectangle stored for this paint.
    const int p = ValueToPosition(indicator.FValue);
    switch (indicator.FShape) {
    case voLine:
        canvas.setPen(QPen(VrColor(indicator.FColor), 1));
        canvas.drawLine(LineMeter::LineMarker(FPaintLayout, rect, p));
        break;
    case voTriangle:
    {
        // The fill, then the outline as three lines, so that each corner
        // pixel is painted.
        const QPolygon triangle = LineMeter::TriangleMarker(FPaintLayout, rect, p);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(VrColor(indicator.FColor));
        canvas.drawPolygon(triangle);
        canvas.setPen(QPen(VrColor(FScale->FColor), 1));
        const QLine outline[3] = {QLine(triangle[0], triangle[1]), QLine(triangle[1], triangle[2]),
                                  QLine(triangle[2], triangle[0])};
        canvas.drawLines(outline, 3);
        break;
    }
    case voBitmap:
        // The placement is sized from FBitmap, while the picture copied into it is FDrawnBitmap.
        LineMeter::DrawBitmap(canvas, LineMeter::BitmapMarker(FPaintLayout, rect, p, indicator.FBitmap.size()),
                              indicator.FDrawnBitmap);
        break;
    }
}

QString TvrLineMeter::AccessibleValue() const
{
    // Returns an empty text while no value marker exists.
    if (!FValue)
        return {};
    const QString number = QString::number(FValue->Value());
    // A value of 12.5 with unit "A" reads as "12.5 A". Without a unit, only the number is given.
    return FUnit.isEmpty() ? number : number + QLatin1Char(' ') + FUnit;
}
