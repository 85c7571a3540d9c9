// SPDX-License-Identifier: GPL-3.0-or-later
#include "vrlinemetergeometry.h"

#include <algorithm>
#include <cmath>

namespace LineMeter {

namespace {

// Brings a coordinate computed in 64 bits back into the pixel range.
int Narrow(qint64 v)
{
    // Narrowing is done only after the sum is formed in 64 bits, so values such as top + height +
    // offset saturate at ±kCoordLimit instead of wrapping round.
    return int(std::clamp<qint64>(v, -kCoordLimit, kCoordLimit));
}

bool IsVertical(const TLineMeterLayout& layout)
{
    return layout.Direction == voVertical;
}

// The side sign: -1 for voAfter, +1 for voBefore.
int Side(const TLineMeterLayout& layout)
{
    // The sign multiplies tick and marker lengths, so voAfter features grow towards smaller
    // coordinates (left of or above the axis) and voBefore ones towards larger.
    return layout.Position == voAfter ? -1 : 1;
}

// The axis position of the markers (cx on a vertical meter, cy on a
// horizontal one) and the coordinate along the scale of a marker at p.
struct TMarkerPoint {
    int axis;
    int along;
};

TMarkerPoint MarkerPoint(const TLineMeterLayout& layout, const TMeterRect& r, int p)
{
    const qint64 hm = layout.HeightMin;
    if (IsVertical(layout)) {
        // For voAfter the bar spans W/2 - hm to W/2, so meterLeft + hm is W/2; for voBefore
        // meterLeft is W/2 itself, so markers sit on the axis either way.
        const qint64 cx = layout.Position == voAfter ? qint64(r.meterLeft) + hm : qint64(r.meterLeft);
        // p counts up from the bar's bottom; with meterTop = Offset this is H - p, e.g. H 230 and
        // offset 20: Min (p 20) lies at y 210 and Max (p 210) at y 20.
        const qint64 y = qint64(r.meterTop) + r.meterHeight + layout.Offset - p;
        return {Narrow(cx), Narrow(y)};
    }
    const qint64 cy = layout.Position == voAfter ? qint64(r.meterTop) + hm : qint64(r.meterTop);
    return {Narrow(cy), p};
}

} // namespace

TVrScaleMap BarMap(int high, int low, bool linear, double Max, double Min)
{
    TVrScaleMap map(Min, Max, low, high);
    map.SetScaleType(linear ? voLinear : voLogarithmic);
    map.SetClamped(true);
    return map;
}

int CalcPosition(int high, int low, bool linear, double Max, double Min, double v)
{
    // Equal Max and Min leave no range to map onto, so 0 is returned without building a map.
    if (Max == Min)
        return 0;
    return BarMap(high, low, linear, Max, Min).Pixel(v);
}

TMeterRect CalcMeterRect(const TLineMeterLayout& layout)
{
    const qint64 W = layout.Width;
    const qint64 H = layout.Height;
    const qint64 offset = layout.Offset;
    const qint64 hm = layout.HeightMin;
    TMeterRect r;
    if (IsVertical(layout)) {
        r.meterTop = Narrow(offset);
        // With the layout defaults (W 90, H 230, offset 20, hm 8, voAfter) the bar is meterTop 20,
        // meterHeight 190, meterWidth 8, meterLeft 37.
        r.meterHeight = Narrow(H - 2 * offset);
        r.meterWidth = Narrow(hm);
        r.meterLeft = Narrow(layout.Position == voAfter ? W / 2 - hm : W / 2);
    } else {
        r.meterLeft = Narrow(offset);
        r.meterWidth = Narrow(W - 2 * offset);
        r.meterHeight = Narrow(hm);
        r.meterTop = Narrow(layout.Position == voAfter ? H / 2 - hm : H / 2);
    }
    return r;
}

int ValueToPosition(const TLineMeterLayout& layout, const TMeterRect& r, double v)
{
    int low;
    int high;
    if (IsVertical(layout)) {
        // On a vertical meter these are the bar's top and bottom rows, but the position counts
        // from the bottom; ScreenPos flips it into a y coordinate.
        low = r.meterTop;
        high = Narrow(qint64(r.meterTop) + r.meterHeight);
    } else {
        low = r.meterLeft;
        high = Narrow(qint64(r.meterLeft) + r.meterWidth);
    }
    return CalcPosition(high, low, layout.Linear, layout.Max, layout.Min, v);
}

int ScreenPos(const TLineMeterLayout& layout, const TMeterRect& r, double v)
{
    const int p = ValueToPosition(layout, r, v);
    if (IsVertical(layout))
        return Narrow(qint64(r.meterTop) + r.meterHeight + layout.Offset - p);
    return p;
}

int Axis(const TLineMeterLayout& layout)
{
    return IsVertical(layout) ? layout.Width / 2 : layout.Height / 2;
}

int TickCount(double Max, double Min, double step)
{
    const double q = (Max - Min) / step;
    if (!std::isfinite(q))
        return 0;
    // Only the ticks strictly between the ends are counted: Max 100, Min 0, step 10 gives q = 10
    // and 9 ticks. A zero step gives infinity or NaN, rejected by isfinite; a negative or too
    // large step gives n below 1.
    const double n = std::trunc(q) - 1;
    if (n < 1 || n > kMaxTicks)
        return 0;
    return int(n);
}

TVrRect RegionRect(const TLineMeterLayout& layout, const TMeterRect& r, double fromValue, double toValue)
{
    TVrRect rect;
    if (IsVertical(layout)) {
        rect.Left = r.meterLeft;
        rect.Right = Narrow(qint64(r.meterLeft) + r.meterWidth);
        rect.Top = ScreenPos(layout, r, fromValue);
        rect.Bottom = ScreenPos(layout, r, toValue);
    } else {
        rect.Left = ScreenPos(layout, r, fromValue);
        rect.Right = ScreenPos(layout, r, toValue);
        rect.Top = r.meterTop;
        rect.Bottom = Narrow(qint64(r.meterTop) + r.meterHeight);
    }
    // On a vertical meter rising values run upwards, so ScreenPos(from) lies below ScreenPos(to);
    // the swaps give Left ≤ Right and Top ≤ Bottom for either order of the two values.
    if (rect.Left > rect.Right)
        std::swap(rect.Left, rect.Right);
    if (rect.Top > rect.Bottom)
        std::swap(rect.Top, rect.Bottom);
    return rect;
}

TVrRect LabelRect(const TLineMeterLayout& layout, TLabelKind kind, int p, QSize text)
{
    const qint64 W = layout.Width;
    const qint64 H = layout.Height;
    const qint64 offset = layout.Offset;
    const qint64 HM = layout.HeightMax;
    const qint64 TW = text.width();
    const qint64 TH = text.height();
    // Right is never changed below, so every label rectangle reaches the control's right edge.
    TVrRect r{0, 0, layout.Width, layout.Height};
    if (IsVertical(layout)) {
        qint64 top = 0;
        switch (kind) {
        case TLabelKind::Min:
            // This centres the text on the Min end at y = H - offset: TH 15 gives top 210 + 7 - 15
            // = 202 and bottom 217.
            top = (H - offset) + TH / 2 - TH;
            break;
        case TLabelKind::Max:
            top = offset - TH / 2;
            break;
        case TLabelKind::Step:
            // H - p is the tick's y, as in MarkerPoint when meterTop equals Offset.
            top = (H - p) - TH / 2;
            break;
        }
        r.Top = Narrow(top);
        r.Bottom = Narrow(top + TH);
        // voAfter labels end where the major ticks end (W/2 - HM); voBefore labels start at W/2 +
        // HM.
        r.Left = Narrow(layout.Position == voAfter ? W / 2 - HM - TW : W / 2 + HM);
    } else {
        qint64 left = 0;
        switch (kind) {
        case TLabelKind::Min:
            left = offset - TW / 2;
            break;
        case TLabelKind::Max:
            left = W - offset - TW / 2;
            break;
        case TLabelKind::Step:
            left = p - TW / 2;
            break;
        }
        r.Left = Narrow(left);
        if (layout.Position == voAfter) {
            r.Bottom = Narrow(H / 2 - HM);
            r.Top = Narrow(H / 2 - HM - TH);
        } else {
            r.Top = Narrow(H / 2 + HM);
            r.Bottom = Narrow(H / 2 + HM + TH);
        }
    }
    return r;
}

TVrRect CaptionRect(const TLineMeterLayout& layout, QSize text)
{
    TVrRect r{0, 0, layout.Width, layout.Height};
    r.Left = layout.Width / 2 - text.width() / 2;
    r.Top = 0;
    r.Bottom = text.height();
    return r;
}

std::vector<QLine> ScaleLines(const TLineMeterLayout& layout, const TMeterRect& rect,
                              double step, double smallStep)
{
    const int nS = TickCount(layout.Max, layout.Min, smallStep);
    const int nB = TickCount(layout.Max, layout.Min, step);
    std::vector<QLine> lines;
    // The reserved size covers the axis, the two end ticks and both tick families.
    lines.reserve(std::size_t(3) + std::size_t(nS) + std::size_t(nB));

    const qint64 c = Axis(layout);
    const qint64 s = Side(layout);
    const qint64 offset = layout.Offset;
    // HM and hm are the far ends of major and minor ticks; with the defaults (c 45, voAfter so s =
    // -1) they are 31 and 37.
    const int HM = Narrow(c + s * layout.HeightMax);
    const int hm = Narrow(c + s * layout.HeightMin);
    const int C = Narrow(c);
    const bool vertical = IsVertical(layout);
    // A line from the axis to the tick end `end`, at `at` along the scale.
    const auto tick = [&](int at, int end) {
        lines.push_back(vertical ? QLine(C, at, end, at) : QLine(at, C, at, end));
    };
    // first is the Min end and last the Max end; on a vertical meter Min is at the bottom (H -
    // offset).
    const int first = Narrow(vertical ? qint64(layout.Height) - offset : offset);
    const int last = Narrow(vertical ? offset : qint64(layout.Width) - offset);

    lines.push_back(vertical ? QLine(C, last, C, first) : QLine(first, C, last, C));
    tick(first, HM);
    // Major ticks are pushed after the minor ones, so where both fall on one position the major
    // line is drawn over the minor.
    for (int i = 1; i <= nS; ++i)
        tick(ScreenPos(layout, rect, i * smallStep + layout.Min), hm);
    for (int i = 1; i <= nB; ++i)
        tick(ScreenPos(layout, rect, i * step + layout.Min), HM);
    tick(last, HM);
    return lines;
}

QLine LineMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p)
{
    const TMarkerPoint m = MarkerPoint(layout, rect, p);
    // The line runs hm on each side of the axis, crossing the bar and the same width again on the
    // other side.
    const int a = Narrow(qint64(m.axis) - layout.HeightMin);
    const int b = Narrow(qint64(m.axis) + layout.HeightMin);
    if (IsVertical(layout))
        return QLine(a, m.along, b, m.along);
    return QLine(m.along, a, m.along, b);
}

QPolygon TriangleMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p)
{
    const TMarkerPoint m = MarkerPoint(layout, rect, p);
    // apex on the tick side of the bar, base hm beyond the axis on the other
    const qint64 s = Side(layout);
    const int apex = Narrow(m.axis + s * layout.HeightMin);
    const int base = Narrow(m.axis - s * layout.HeightMin);
    const int t = m.along;
    // The base is 10 pixels long along the scale, from t - 5 to t + 5.
    QPolygon triangle(3);
    if (IsVertical(layout)) {
        triangle.setPoint(0, apex, t);
        triangle.setPoint(1, base, t - 5);
        triangle.setPoint(2, base, t + 5);
    } else {
        triangle.setPoint(0, t, apex);
        triangle.setPoint(1, t - 5, base);
        triangle.setPoint(2, t + 5, base);
    }
    return triangle;
}

TBitmapPlacement BitmapMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p, QSize bitmap)
{
    const TMarkerPoint m = MarkerPoint(layout, rect, p);
    const qint64 hm = layout.HeightMin;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    const bool after = layout.Position == voAfter;
    if (IsVertical(layout)) {
        // bh / 2 rounds down, so an odd-height picture sits one pixel higher than exact centring
        // would put it.
        const int y = Narrow(qint64(m.along) - bh / 2);
        if (after)
            return {Narrow(m.axis + hm), y, -bw, bh};
        return {Narrow(m.axis - hm), y, bw, bh};
    }
    const int x = Narrow(qint64(m.along) - bw / 2);
    if (after)
        return {x, Narrow(m.axis + hm), bw, -bh};
    return {x, Narrow(m.axis - hm), bw, bh};
}

} // namespace LineMeter
