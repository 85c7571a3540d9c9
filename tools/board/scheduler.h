// SPDX-License-Identifier: GPL-3.0-or-later
// The replies the board sends on its own, not as the answer to a command
// that just came in:
//   --repeat CODE         every answer that begins with CODE goes out again
//                         every --repeat-every MS for --repeat-for S seconds
//                         after it was first sent; a new answer with that
//                         code takes over with its own bytes and starts the
//                         time anew;
//   --unsolicited CODES   a good reply of each code, in the order given,
//                         every --unsolicited-every MS, the first right away.
// A beat that falls while the board was busy is skipped, not made up for:
// the replies keep their pace instead of coming in lumps.
//
// Plain C++: time is passed in by the caller (a monotonic clock in µs).
#pragma once

#include <cstdint>
#include <vector>

struct TScheduleOptions {
    int repeatCode = -1; // -1: no repeats
    int repeatEveryMs = 10;
    double repeatForS = 10;
    std::vector<std::uint8_t> unsolicited; // reply codes; empty: none
    int unsolicitedEveryMs = 500;
};

class TReplyScheduler {
public:
    explicit TReplyScheduler(const TScheduleOptions& options) : options_(options) {}

    // The unsolicited replies begin: the first ones are due at nowUs.
    void Start(std::int64_t nowUs);
    // The board answered a command with `reply` at nowUs.
    void Answered(const std::vector<std::uint8_t>& reply, std::int64_t nowUs);
    // Nothing more, for good.
    void Stop();

    struct TDue {
        bool repeat = false;             // false: unsolicited
        std::uint8_t code = 0;
        std::vector<std::uint8_t> bytes; // for a repeat: the bytes to send again
    };
    // What is due at nowUs, in time order.
    std::vector<TDue> TakeDue(std::int64_t nowUs);

    bool Idle() const { return repeatNextUs_ < 0 && unsolicitedNextUs_ < 0; }
    // When the next reply is due (meaningful while !Idle()).
    std::int64_t NextDueUs() const;

private:
    // The first beat of a pace that began at startUs that falls after nowUs.
    static std::int64_t BeatAfter(std::int64_t startUs, std::int64_t periodUs, std::int64_t nowUs);

    TScheduleOptions options_;
    std::vector<std::uint8_t> repeatBytes_;
    std::int64_t repeatStartUs_ = 0;
    std::int64_t repeatEndUs_ = 0;
    std::int64_t repeatNextUs_ = -1; // -1: nothing to repeat
    std::int64_t unsolicitedStartUs_ = 0;
    std::int64_t unsolicitedNextUs_ = -1; // -1: none
};
