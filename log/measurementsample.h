// SPDX-License-Identifier: GPL-3.0-or-later
// One measurement the console accepted, with the time it arrived: what the
// display, the trend plot and the recorder all listen to.
#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <chrono>
#include <cstdint>

struct TMeasurementSample {
    std::uint16_t distance = 0;   // micrometres
    std::uint8_t direction = 0;   // as the board sent it: 1 up, 2 down, anything else: unchanged
    std::uint8_t temperature = 0; // whole degrees
    std::uint16_t current = 0;    // milliamperes
    qint64 monotonicNs = 0;       // SampleClockNs() when it arrived
    qint64 wallMs = 0;            // milliseconds since 1970-01-01 UTC when it arrived

    friend bool operator==(const TMeasurementSample&, const TMeasurementSample&) = default;
};
Q_DECLARE_METATYPE(TMeasurementSample)

// The monotonic clock of the samples, in nanoseconds: never goes back, does
// not follow changes of the wall clock.
inline qint64 SampleClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
