// SPDX-License-Identifier: GPL-3.0-or-later
#include "trenddecimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Break = std::numeric_limits<double>::quiet_NaN();

} // namespace

TTrendLine DecimateChannel(const TTrendStore& store, TTrendChannel channel, double from, double to, int columns,
                           TTrendColumns lay)
{
    TTrendLine out;
    const qsizetype n = store.Size();
    // An empty store, a range that is empty, reversed or has a NaN border, or fewer than one
    // column gives an empty line.
    if (n == 0 || !(to > from) || columns < 1)
        return out;
    const std::vector<double>& t = store.Times();
    const std::vector<float>& v = store.Values(channel);
    const std::vector<std::uint8_t>& d = store.Directions();
    const std::vector<qsizetype>& starts = store.SegmentStarts();

    // The view is [lo, hi): lo is the first point at or after from, hi the first after to, so both
    // borders count as in view.
    const qsizetype lo = qsizetype(std::lower_bound(t.begin(), t.end(), from) - t.begin());
    const qsizetype hi = qsizetype(std::upper_bound(t.begin(), t.end(), to) - t.begin());
    // The neighbours outside the view, when no gap lies between.
    const qsizetype first = lo > 0 && lo < n && !store.StartsSegment(lo) ? lo - 1 : lo;
    // Each neighbour is taken only when it lies in the same segment as the view's border point
    // next to it.
    const qsizetype end = hi > 0 && hi < n && !store.StartsSegment(hi) ? hi + 1 : hi;
    if (end - first <= 0)
        return out;

    // The first segment start after first; a start at first itself is passed over, so the line
    // never opens with a break.
    auto nextStart = std::upper_bound(starts.begin(), starts.end(), first);
    auto push = [&](qsizetype i) { out.Push(t[std::size_t(i)], double(v[std::size_t(i)]), d[std::size_t(i)]); };
    auto pushBreak = [&](qsizetype i) {
        out.Push((t[std::size_t(i - 1)] + t[std::size_t(i)]) / 2, Break, d[std::size_t(i - 1)]);
    };

    const qsizetype inView = hi - lo;
    // With up to two points per column, every point goes out unchanged, e.g. 150 points on 100
    // columns.
    if (inView <= 2 * qsizetype(columns)) {
        out.time.reserve(std::size_t(end - first + 8));
        out.value.reserve(std::size_t(end - first + 8));
        out.direction.reserve(std::size_t(end - first + 8));
        for (qsizetype i = first; i < end; ++i) {
            if (nextStart != starts.end() && *nextStart == i) {
                pushBreak(i);
                ++nextStart;
            }
            push(i);
        }
        return out;
    }

    const std::size_t room = std::size_t(2 * columns + 10);
    out.time.reserve(room);
    out.value.reserve(room);
    out.direction.reserve(room);
    if (first < lo)
        push(first);
    const double scale = double(columns) / (to - from);
    // On the grid, column c of the view is grid column origin + c.
    const bool onGrid = lay == TTrendColumns::OnTimeGrid;
    const double origin = onGrid ? std::floor(from * scale) : 0;
    // From the view, a point at time to lands in column columns and is clamped to the last: from
    // 0, to 10 and 5 columns give scale 0.5, and time 10 gives column 5, clamped to 4.
    const int lastColumn = onGrid ? columns : columns - 1;
    auto columnOf = [&](double time) {
        return std::min(onGrid ? int(std::floor(time * scale) - origin) : int((time - from) * scale), lastColumn);
    };
    // The lowest and highest point of the current column, -1 while none is pending.
    qsizetype minAt = -1;
    qsizetype maxAt = -1;
    int column = -1;
    auto flush = [&] {
        if (minAt < 0)
            return;
        if (minAt == maxAt) {
            push(minAt);
        } else {
            // Both lie in one pixel column: the one nearer to where the line
            // is goes first (at the earlier of the two times), so a dense
            // band is one stroke per column, not two.
            const double last = out.value.empty() ? std::numeric_limits<double>::quiet_NaN() : out.value.back();
            qsizetype a = minAt;
            qsizetype b = maxAt;
            // With a value already out, the one nearer to it goes first (last 5, min 1, max 6: max
            // first); at the start or after a break the earlier index goes first.
            if (!std::isnan(last) ? std::abs(last - double(v[std::size_t(b)])) < std::abs(last - double(v[std::size_t(a)]))
                                  : b < a)
                std::swap(a, b);
            // Times follow index order whichever value goes first, so the line's times stay
            // ascending.
            out.Push(t[std::size_t(std::min(minAt, maxAt))], double(v[std::size_t(a)]), d[std::size_t(a)]);
            out.Push(t[std::size_t(std::max(minAt, maxAt))], double(v[std::size_t(b)]), d[std::size_t(b)]);
        }
        minAt = maxAt = -1;
    };
    for (qsizetype i = lo; i < hi; ++i) {
        const bool gap = nextStart != starts.end() && *nextStart == i;
        const int c = columnOf(t[std::size_t(i)]);
        if (gap || c != column) {
            flush();
            if (gap) {
                // A gap before anything is out adds no break.
                if (!out.time.empty())
                    pushBreak(i);
                ++nextStart;
            }
            column = c;
            minAt = maxAt = i;
            continue;
        }
        const float x = v[std::size_t(i)];
        if (x < v[std::size_t(minAt)])
            minAt = i;
        else if (x > v[std::size_t(maxAt)])
            maxAt = i;
    }
    flush();
    // The right neighbour, when end was moved past hi.
    if (end > hi)
        push(hi);
    return out;
}

TTrendDirectionLines SplitByDirection(const TTrendLine& line)
{
    TTrendDirectionLines out;
    // Per direction, the index in line of the point last added to its line, or -1.
    qsizetype last[3] = {-1, -1, -1};
    auto add = [&](int k, qsizetype j) {
        TTrendLine& l = out.lines[k];
        if (last[k] == j)
            return;
        if (last[k] >= 0 && last[k] != j - 1)
            l.Push(line.time[std::size_t(j)], Break, std::uint8_t(k));
        l.Push(line.time[std::size_t(j)], line.value[std::size_t(j)], std::uint8_t(k));
        last[k] = j;
    };
    for (qsizetype i = 0; i < line.Size(); ++i) {
        // Breaks of the input are not copied; they come back through the index test in add.
        if (std::isnan(line.value[std::size_t(i)]))
            continue;
        // Direction bytes above tdDown go to the tdNone line.
        const int k = line.direction[std::size_t(i)] <= tdDown ? int(line.direction[std::size_t(i)]) : int(tdNone);
        if (i > 0 && !std::isnan(line.value[std::size_t(i - 1)]) && line.direction[std::size_t(i - 1)] != k)
            add(k, i - 1);
        add(k, i);
    }
    return out;
}
