// SPDX-License-Identifier: GPL-3.0-or-later
// What happens to a reply between the board and the cable: the faults a bad
// cable or a sloppy board adds on demand, and the pace of the line.
//
// Each reply, in this order:
//   --drop P       is lost with probability P;
//   --terminator   gets a 7C after it (acknowledgements and measurements; a
//                  dump already ends in 7C);
//   --corrupt P    has, with probability P, one bit flipped in one byte;
//   --noise P      is preceded, with probability P, by 1 to 3 stray bytes;
//   --stray BYTE   is preceded, with probability --stray-chance, by BYTE,
//                  ahead of any noise bytes (only a reply whose code is in
//                  --stray-codes, when they are given); a lost reply gets none;
//   --delay MS     leaves MS milliseconds after its command arrived;
//   --split        goes out in 2 to 4 pieces with gaps of 2 to 30 ms;
//   --baud-pace    goes out one byte per character time at the line rate (10
//                  bits a character: a 32-byte dump takes 33 ms at 9600 baud).
// Replies never overtake each other.
//
// Plain C++: time is passed in by the caller (a monotonic clock in µs).
#pragma once

#include "random.h"

#include <cstdint>
#include <deque>
#include <vector>

struct TFaultOptions {
    bool terminator = false;
    double drop = 0;
    double corrupt = 0;
    double noise = 0;
    bool split = false;
    int delayMs = 0;
    bool baudPace = false;
    int baud = 9600; // the line rate, for baudPace
    int stray = -1;  // the byte put before replies; -1: none
    double strayChance = 1;
    std::vector<std::uint8_t> strayCodes; // empty: every reply
};

class TReplyShaper {
public:
    static constexpr int SplitGapMinMs = 2;
    static constexpr int SplitGapMaxMs = 30;

    TReplyShaper(const TFaultOptions& options, std::uint64_t seed);

    // What was done to one reply, for the log.
    struct TShaped {
        bool dropped = false;
        int flippedByte = -1; // -1: none
        int flippedBit = 0;
        int noiseBytes = 0;
        bool stray = false;
        int pieces = 1;
    };

    TShaped Push(const std::vector<std::uint8_t>& reply, std::int64_t nowUs);

    // Bytes due at nowUs, in order.
    std::vector<std::uint8_t> TakeDue(std::int64_t nowUs);
    bool Empty() const { return queue_.empty(); }
    // Bytes waiting for their time.
    std::size_t Queued() const { return queue_.size(); }
    std::int64_t NextDueUs() const { return queue_.empty() ? 0 : queue_.front().dueUs; }
    void Clear() { queue_.clear(); }

    // The line rate changed (the console configured its port anew): bytes
    // queued from now on take its character time. Rates of 0 or less are
    // ignored.
    void SetLineRate(int baud)
    {
        if (baud > 0)
            options_.baud = baud;
    }
    int LineRate() const { return options_.baud; }

    // Microseconds one character occupies the line at the configured rate.
    double CharacterUs() const { return 10.0e6 / double(options_.baud > 0 ? options_.baud : 9600); }

private:
    bool StrayBefore(std::uint8_t code);

    struct TTimedByte {
        std::int64_t dueUs;
        std::uint8_t byte;
    };

    TFaultOptions options_;
    TRandom rng_;
    std::deque<TTimedByte> queue_;
    double lineFreeUs_ = 0;
    std::int64_t lastDueUs_ = 0;
};
