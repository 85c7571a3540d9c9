// SPDX-License-Identifier: GPL-3.0-or-later
#include "trendstore.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

// At least 8, so DropOldest always drops one point or more.
TTrendStore::TTrendStore(qsizetype capacity) : capacity_(std::max<qsizetype>(capacity, 8))
{
}

void TTrendStore::Append(const TMeasurementSample& s)
{
    const double wall = double(s.wallMs) / 1000.0;
    // A gap comes from BreakSeries() or from a pause on the monotonic clock longer than the
    // threshold.
    bool gap = breakPending_;
    if (anchored_ && s.monotonicNs - lastNs_ > gapNs_)
        gap = true;
    if (!anchored_) {
        anchored_ = true;
        anchorNs_ = s.monotonicNs;
        anchorTime_ = wall;
    } else if (gap && wall > LastTime()) {
        // After a pause the wall clock may have been set: follow it, as long
        // as the plot keeps going forward.
        anchorNs_ = s.monotonicNs;
        anchorTime_ = wall;
    }
    // The anchor's wall time plus the monotonic time since it: anchored at 1000.0 s, a sample 2.5
    // s later on the monotonic clock gets 1002.5.
    double time = anchorTime_ + double(s.monotonicNs - anchorNs_) / 1e9;
    // A time before the last point is raised to it, so Times() stays sorted for the binary
    // searches over it.
    if (!time_.empty() && time < time_.back())
        time = time_.back();
    lastNs_ = s.monotonicNs;
    breakPending_ = false;
    if (s.direction == tdUp || s.direction == tdDown)
        lastDirection_ = s.direction;
    // Scaled by 1/1000 into mm and A; the first point never starts a segment.
    Push(time, float(s.distance) / 1000.0f, float(s.current) / 1000.0f, float(s.temperature), lastDirection_,
         gap && !time_.empty());
}

void TTrendStore::AppendPoint(double time, float distanceMm, float currentA, float temperature,
                              std::uint8_t direction, bool startsSegment)
{
    // As in Append, times never decrease.
    if (!time_.empty() && time < time_.back())
        time = time_.back();
    Push(time, distanceMm, currentA, temperature, direction, startsSegment && !time_.empty());
}

void TTrendStore::Push(double time, float distanceMm, float currentA, float temperature, std::uint8_t direction,
                       bool startsSegment)
{
    // Dropping comes first, so the segment start recorded below is the new point's index after the
    // drop.
    if (Size() >= capacity_)
        DropOldest();
    if (startsSegment && !time_.empty())
        segmentStarts_.push_back(Size());
    time_.push_back(time);
    value_[tcDistance].push_back(distanceMm);
    value_[tcCurrent].push_back(currentA);
    value_[tcTemperature].push_back(temperature);
    direction_.push_back(direction);
}

void TTrendStore::DropOldest()
{
    const qsizetype n = std::max<qsizetype>(capacity_ / 8, 1);
    time_.erase(time_.begin(), time_.begin() + n);
    for (auto& v : value_)
        v.erase(v.begin(), v.begin() + n);
    direction_.erase(direction_.begin(), direction_.begin() + n);
    // Segment starts shift by n; those at or before the new first point go, since the first point
    // is never listed: capacity 16 (n = 2) turns starts {2, 5} into {3}.
    std::vector<qsizetype> starts;
    for (qsizetype s : segmentStarts_)
        if (s - n > 0)
            starts.push_back(s - n);
    segmentStarts_ = std::move(starts);
    dropped_ += n;
}

void TTrendStore::Clear()
{
    time_.clear();
    for (auto& v : value_)
        v.clear();
    direction_.clear();
    segmentStarts_.clear();
    dropped_ = 0;
    // The next live sample anchors the clock afresh; the capacity and the gap threshold stay.
    anchored_ = false;
    breakPending_ = false;
    lastDirection_ = tdNone;
}

void TTrendStore::Reserve(qsizetype n)
{
    // Capped at the capacity, as the store never holds more.
    const std::size_t room = std::size_t(std::min(n, capacity_));
    time_.reserve(room);
    for (auto& v : value_)
        v.reserve(room);
    direction_.reserve(room);
}

bool TTrendStore::StartsSegment(qsizetype index) const
{
    // Relies on segmentStarts_ being ascending, which Push and DropOldest keep.
    return std::binary_search(segmentStarts_.begin(), segmentStarts_.end(), index);
}

double TTrendStore::TimeOfMonotonic(qint64 monotonicNs) const
{
    if (anchored_)
        return anchorTime_ + double(monotonicNs - anchorNs_) / 1e9;
    // Before any sample: now on the wall clock minus the moment's age on the sample clock.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - double(SampleClockNs() - monotonicNs) / 1e9;
}

qsizetype TTrendStore::Nearest(double time, double maxDistance) const
{
    if (time_.empty() || !std::isfinite(time))
        return -1;
    const auto it = std::lower_bound(time_.begin(), time_.end(), time);
    qsizetype best = -1;
    // A point exactly maxDistance away still counts.
    double bestDistance = maxDistance;
    auto consider = [&](qsizetype i) {
        const double d = std::abs(time_[std::size_t(i)] - time);
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    };
    // Only the points on either side of time can be nearest; on equal distance the later one wins.
    const qsizetype at = qsizetype(it - time_.begin());
    if (at > 0)
        consider(at - 1);
    if (at < Size())
        consider(at);
    return best;
}
