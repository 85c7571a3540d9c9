// SPDX-License-Identifier: GPL-3.0-or-later
// What the plot draws of a channel: never more than a few points per pixel
// column, whatever the number of samples in view.
//
// When the points in view are more than two per column, each column gives
// its lowest and its highest point, so a peak one sample wide is still
// drawn. Of the two, the one nearer to where the line comes from is drawn
// first (at the earlier of their two times: both lie in one column), so a
// dense band costs one stroke per column instead of two. One point on either side of the view keeps the
// line running to the border. A gap gives a break (a point whose value is
// NaN, which the plot does not join) and the line never runs across it.
//
// The bound: 2 points per column (one column more on the time grid), 2 at
// the borders, and per gap in view a
// break and up to 2 more points (a column cut by a gap gives the lowest and
// highest of each side).
#pragma once

#include "trendstore.h"

#include <cstdint>
#include <vector>

struct TTrendLine {
    std::vector<double> time;
    std::vector<double> value; // NaN: a break
    std::vector<std::uint8_t> direction;

    qsizetype Size() const { return qsizetype(time.size()); }
    void Push(double t, double v, std::uint8_t d)
    {
        time.push_back(t);
        value.push_back(v);
        direction.push_back(d);
    }
};

// How the columns lie: from the view's left border on, or on a fixed grid
// of the time axis (whole multiples of the column's width since the epoch),
// so a view moved by less than a column keeps its points: the live plot,
// moved by a fraction of a pixel by each new sample, then draws the same
// points again and needs no redraw. On the grid the view may cut one more
// column (a part at either border).
enum class TTrendColumns { FromView, OnTimeGrid };

// The points of `channel` to draw between times `from` and `to` on
// `columns` pixel columns.
TTrendLine DecimateChannel(const TTrendStore& store, TTrendChannel channel, double from, double to, int columns,
                           TTrendColumns lay = TTrendColumns::FromView);

// A line cut by direction into one line per direction (tdNone, tdUp,
// tdDown), for drawing each in its colour. Where the direction changes,
// the line of the new direction starts at the last point of the old one, so
// the drawn line stays whole; a line has a break wherever it leaves off.
struct TTrendDirectionLines {
    TTrendLine lines[3];
};
TTrendDirectionLines SplitByDirection(const TTrendLine& line);
