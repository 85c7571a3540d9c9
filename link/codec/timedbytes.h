// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes as they came off a line, each with the time it came: what the
// console's reply framer and the simulated board's command cutter keep
// between reads while they cut a stream into frames. Each cutter has its own
// rule for where a frame begins; the keeping, the quiet-line test and the
// bound are here.
//
// Plain C++: time is passed in by the caller (a monotonic clock in ms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TTimedBytes {
public:
    // Appends bytes that came at nowMs.
    void Append(const std::uint8_t* data, std::size_t n, std::int64_t nowMs)
    {
        bytes_.insert(bytes_.end(), data, data + n);
        times_.insert(times_.end(), n, nowMs);
        if (n > 0)
            lastMs_ = nowMs;
    }

    std::size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    // When byte i came.
    std::int64_t TimeAt(std::size_t i) const { return times_[i]; }

    // When the last byte came (0 before any).
    std::int64_t LastMs() const { return lastMs_; }
    // Whether the line has been quiet for `ms` at nowMs.
    bool QuietFor(std::int64_t nowMs, std::int64_t ms) const { return nowMs - lastMs_ >= ms; }

    // Drops the first n bytes (all when n is larger); returns how many went.
    std::size_t DropFront(std::size_t n)
    {
        n = n < bytes_.size() ? n : bytes_.size();
        bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(n));
        times_.erase(times_.begin(), times_.begin() + std::ptrdiff_t(n));
        return n;
    }
    // Keeps at most `max` bytes, dropping the oldest; returns how many went.
    std::size_t Bound(std::size_t max) { return bytes_.size() > max ? DropFront(bytes_.size() - max) : 0; }
    void Clear()
    {
        bytes_.clear();
        times_.clear();
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::int64_t> times_;
    std::int64_t lastMs_ = 0;
};
