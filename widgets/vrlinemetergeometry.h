// SPDX-License-Identifier: GPL-3.0-or-later
// The line meter's geometry: where the bar, the regions, the scale lines,
// the labels and the markers of a line meter lie, as plain functions of a
// TLineMeterLayout (the control's size and the scale's settings). Nothing
// here paints, so all of it can be checked without a widget; TvrLineMeter
// (vrLineMeter.h) feeds these functions its own settings and paints what
// they give.
#pragma once

#include "vrTypemeter.h"
#include "vrscalemap.h"

#include <QLine>
#include <QPolygon>
#include <QRect>
#include <QSize>

#include <vector>

// A rectangle as the paint steps compute it: Right and Bottom are the first
// column and row outside it.
struct TVrRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    friend bool operator==(const TVrRect&, const TVrRect&) = default;
};

// Everything the geometry depends on: the control's size and the scale's
// settings.
struct TLineMeterLayout {
    int Width = 90;
    int Height = 230;
    TVrDirection Direction = voVertical;
    TVrPosition Position = voAfter;
    int Offset = 20;
    int HeightMax = 14;   // HM: length of major ticks
    int HeightMin = 8;    // hm: length of minor ticks, thickness of the bar
    double Max = 0;
    double Min = 0;
    bool Linear = true;
};

// The meter rectangle: the coloured bar.
struct TMeterRect {
    int meterTop = 0;
    int meterLeft = 0;
    int meterHeight = 0;
    int meterWidth = 0;
    friend bool operator==(const TMeterRect&, const TMeterRect&) = default;
};

// Where a marker bitmap is copied: a corner and a signed size. A negative
// Width mirrors the picture left to right, a negative Height top to bottom;
// the picture covers Width (Height) pixels from the corner in that direction.
struct TBitmapPlacement {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TBitmapPlacement&, const TBitmapPlacement&) = default;
};

namespace LineMeter {

// The text flags of every text the meter draws (single line, bottom-aligned,
// left-aligned, "&" shown as itself, clipped to the rectangle).
inline constexpr int kDrawStyle = 0x828;

// A family of ticks or labels with more members than this is not drawn (a
// step of 0, NaN, or one so small that the ticks would merge into a block).
inline constexpr int kMaxTicks = 100000;

// Positions and coordinates are kept within +-kCoordLimit pixels, far
// outside any screen, so that the arithmetic on them cannot overflow.
inline constexpr int kCoordLimit = TVrScaleMap::kPixelLimit;

// The clamped scale map of a bar from low (at Min) to high (at Max).
TVrScaleMap BarMap(int high, int low, bool linear, double Max, double Min);

// Maps v to a pixel position between low (at Min) and high (at Max) through
// BarMap; values beyond the range give high or low, Max = Min gives 0. The
// logarithmic mapping takes log10(0) as 5e-200. Rounds half to even. A NaN
// gives low.
int CalcPosition(int high, int low, bool linear, double Max, double Min, double v);

TMeterRect CalcMeterRect(const TLineMeterLayout& layout);

// CalcPosition over the bar: counts from the bottom (vertical) or is the x
// coordinate (horizontal).
int ValueToPosition(const TLineMeterLayout& layout, const TMeterRect& rect, double v);

// The screen coordinate of a value: y(v) on a vertical meter, x(v) on a
// horizontal one.
int ScreenPos(const TLineMeterLayout& layout, const TMeterRect& rect, double v);

// The axis: x = W div 2 (vertical) or y = H div 2 (horizontal).
int Axis(const TLineMeterLayout& layout);

// The number of intermediate ticks (or labels) of a step:
// trunc((Max - Min) / step) - 1, or 0 when that is below 1 or the family is
// skipped (see kMaxTicks).
int TickCount(double Max, double Min, double step);

// The rectangle a region fills (corners put in order).
TVrRect RegionRect(const TLineMeterLayout& layout, const TMeterRect& rect, double fromValue, double toValue);

enum class TLabelKind { Min, Max, Step };

// The rectangle a label is drawn into, for a text of the given size. p is
// the label's ValueToPosition (used by step labels only).
TVrRect LabelRect(const TLineMeterLayout& layout, TLabelKind kind, int p, QSize text);

// The rectangle of the caption, centred at the top.
TVrRect CaptionRect(const TLineMeterLayout& layout, QSize text);

// The axis and tick lines in drawing order: axis, tick at Min, minor ticks,
// major ticks, tick at Max.
std::vector<QLine> ScaleLines(const TLineMeterLayout& layout, const TMeterRect& rect,
                              double step, double smallStep);

// The markers, for a marker at position p (its ValueToPosition).
QLine LineMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p);
QPolygon TriangleMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p);
TBitmapPlacement BitmapMarker(const TLineMeterLayout& layout, const TMeterRect& rect, int p, QSize bitmap);

} // namespace LineMeter
