// SPDX-License-Identifier: GPL-3.0-or-later
// What the console has asked the board and not yet had answered.
//
// Every frame the console sends that the board answers opens one request for
// the reply of its code, with a deadline. A reply is acted upon only while a
// request of its code is open, and it closes the oldest one: one write-request
// acknowledgement per write request, one parameter acknowledgement per
// parameter frame, one dump per read, one acknowledgement per connect,
// disconnect, START, store or reset, one measurement per poll. A reply that
// finds no open request (unsolicited, repeated, or later than its deadline)
// is refused and counted. A reply that arrived before its request was sent
// cannot answer it.
//
// Plain C++: time is passed in by the caller (a monotonic clock in ms).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

class TRequestLedger {
public:
    // A request is open this long (plus the reply's own time on a slow
    // line: SetLineRate).
    static constexpr std::int64_t BaseDeadlineMs = 1000;
    // More open requests of one code than this cannot be answered in time
    // by a board that answers at all; the oldest are forgotten.
    static constexpr std::size_t MaxOpen = 64;

    // The reply code a frame the console sends asks for, 0 when none (STOP,
    // or anything that is not a command or parameter frame).
    static std::uint8_t ReplyCodeOf(const std::uint8_t* frame, std::size_t n);

    // The deadline covers a 32-byte reply at `baud` (10 bits a character).
    void SetLineRate(int baud);
    std::int64_t DeadlineMs() const { return deadlineMs_; }

    // The console sent a frame that asks for a reply of `code`.
    void Asked(std::uint8_t code, std::int64_t nowMs);
    // A reply of `code` whose first byte arrived at `atMs`: true, closing the
    // oldest open request, when one was open then; false when it is refused.
    bool Answer(std::uint8_t code, std::int64_t atMs);

    // Requests of `code` open at `nowMs`.
    std::size_t Open(std::uint8_t code, std::int64_t nowMs) const;

    struct TCounts {
        std::uint64_t asked = 0;
        std::uint64_t answered = 0;
        std::uint64_t refused = 0; // unsolicited, repeated or late replies
        std::uint64_t expired = 0; // requests never answered
    };
    const TCounts& Counts(std::uint8_t code) const { return counts_[code]; }
    // All codes together.
    TCounts Total() const;

    // Forgets every open request (the port was opened anew or lost); the
    // counts stay.
    void Clear();

private:
    struct TRequest {
        std::int64_t sentMs;
        std::int64_t deadlineMs;
    };
    void Expire(std::uint8_t code, std::int64_t nowMs);

    std::array<std::deque<TRequest>, 256> open_;
    std::array<TCounts, 256> counts_{};
    std::int64_t deadlineMs_ = BaseDeadlineMs + 34;
};
