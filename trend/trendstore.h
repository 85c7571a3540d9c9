// SPDX-License-Identifier: GPL-3.0-or-later
// The measurements of the trend plot: every sample of a session (or every
// row of an opened log) as time, distance, current, temperature and
// direction, with the places where the stream broke off.
//
// Times are seconds since 1970-01-01 UTC (the plot shows them as clock
// time). A live sample's time is its monotonic arrival time laid onto the
// wall clock at the start of the stream, so a changed wall clock never
// folds the plot back on itself.
//
// A gap is where no sample came for longer than the gap threshold (600 ms,
// three poll periods, unless set otherwise), or where the owner said the
// stream broke (BreakSeries(): the poll stopped, the port was lost). The
// sample after a gap starts a new segment; no line is ever drawn from one
// segment into the next.
//
// The store keeps at most Capacity() points (1,048,576 by default: 58 h of
// polling at 5 Hz, or the largest log). When full it drops the oldest
// eighth at once, so a long session keeps its newest hours.
#pragma once

#include "measurementsample.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

enum TTrendChannel : int { tcDistance = 0, tcCurrent = 1, tcTemperature = 2 };
inline constexpr int TrendChannelCount = 3;

// The direction of a point: the last one the board named (1 up, 2 down), or
// none yet.
enum TTrendDirection : std::uint8_t { tdNone = 0, tdUp = 1, tdDown = 2 };

class TTrendStore {
public:
    static constexpr qsizetype DefaultCapacity = 1048576;
    static constexpr qint64 DefaultGapNs = 600'000'000; // three poll periods

    explicit TTrendStore(qsizetype capacity = DefaultCapacity);

    qsizetype Capacity() const { return capacity_; }
    qint64 GapThresholdNs() const { return gapNs_; }
    void SetGapThresholdNs(qint64 ns) { gapNs_ = ns; }
    // The gap threshold in seconds of the time axis.
    double GapSeconds() const { return double(gapNs_) / 1e9; }

    // A live sample: distance in mm, current in A, temperature in degrees;
    // a direction byte other than 1 or 2 keeps the direction before it.
    void Append(const TMeasurementSample& sample);
    // The next sample starts a new segment, however soon it comes.
    void BreakSeries() { breakPending_ = true; }

    // A point at a given time (seconds since epoch, not before the last
    // one), for a log: startsSegment says a gap lies before it.
    void AppendPoint(double time, float distanceMm, float currentA, float temperature, std::uint8_t direction,
                     bool startsSegment);

    void Clear();
    // Room for n points in all (within the capacity).
    void Reserve(qsizetype n);

    qsizetype Size() const { return qsizetype(time_.size()); }
    bool IsEmpty() const { return time_.empty(); }
    // Points dropped off the front because the store was full.
    qint64 Dropped() const { return dropped_; }

    const std::vector<double>& Times() const { return time_; }
    const std::vector<float>& Values(TTrendChannel channel) const { return value_[channel]; }
    const std::vector<std::uint8_t>& Directions() const { return direction_; }
    // The indices of the points that start a segment after a gap, ascending
    // (the first point is not among them).
    const std::vector<qsizetype>& SegmentStarts() const { return segmentStarts_; }
    bool StartsSegment(qsizetype index) const;

    double FirstTime() const { return time_.empty() ? 0 : time_.front(); }
    double LastTime() const { return time_.empty() ? 0 : time_.back(); }

    // The time on the axis of a moment given on the samples' monotonic
    // clock (SampleClockNs()).
    double TimeOfMonotonic(qint64 monotonicNs) const;

    // The point nearest to `time` within `maxDistance` seconds, else -1.
    qsizetype Nearest(double time, double maxDistance) const;

private:
    void Push(double time, float distanceMm, float currentA, float temperature, std::uint8_t direction,
              bool startsSegment);
    void DropOldest();

    qsizetype capacity_;
    qint64 gapNs_ = DefaultGapNs;
    std::vector<double> time_;
    std::vector<float> value_[TrendChannelCount];
    std::vector<std::uint8_t> direction_;
    std::vector<qsizetype> segmentStarts_;
    qint64 dropped_ = 0;

    // The live stream: the last sample's monotonic time and the anchor that
    // lays the monotonic clock onto the wall clock.
    bool anchored_ = false;
    qint64 anchorNs_ = 0;
    double anchorTime_ = 0;
    qint64 lastNs_ = 0;
    bool breakPending_ = false;
    std::uint8_t lastDirection_ = tdNone;
};
