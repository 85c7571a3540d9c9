// SPDX-License-Identifier: GPL-3.0-or-later
// The enumerations of the line meter (and of the other instrument widgets
// that share them). The ordinal values are fixed: they are what a stored
// setting holds.
#pragma once

#include <QObject>

namespace vrTypemeter {
Q_NAMESPACE

// Orientation of the scale: a vertical scale grows upward, a horizontal one
// to the right.
enum TVrDirection : quint8 { voVertical = 0, voHorizontal = 1 };
Q_ENUM_NS(TVrDirection)

// Side of the axis on which ticks, labels and the coloured bar lie:
// voAfter = left of a vertical axis, above a horizontal one;
// voBefore = right of it, below it.
enum TVrPosition : quint8 { voAfter = 0, voBefore = 1 };
Q_ENUM_NS(TVrPosition)

// Value-to-position mapping.
enum TVrScaleType : quint8 { voLinear = 0, voLogarithmic = 1 };
Q_ENUM_NS(TVrScaleType)

// How a marker is drawn.
enum TvrIndicatorShape : quint8 { voLine = 0, voBitmap = 1, voTriangle = 2 };
Q_ENUM_NS(TvrIndicatorShape)

} // namespace vrTypemeter

using vrTypemeter::TVrDirection;
using vrTypemeter::TVrPosition;
using vrTypemeter::TVrScaleType;
using vrTypemeter::TvrIndicatorShape;
using enum vrTypemeter::TVrDirection;
using enum vrTypemeter::TVrPosition;
using enum vrTypemeter::TVrScaleType;
using enum vrTypemeter::TvrIndicatorShape;
