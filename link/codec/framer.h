// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the board's byte stream into whole replies.
//
// The board speaks only when asked, so its replies come as bursts: a few
// bytes, then a quiet line until the next request. The framer looks for a
// reply where a reply can begin - at the start of a burst, and right after a
// complete reply (with any 7C terminators after it) - never at every byte
// offset inside noise. A reply's length follows from its code (ReplyLength;
// an answer to STOP, which the console never acts on, is read over as an
// acknowledgement).
//
// A burst is decided once the line has been quiet for the gap (about 3.5
// character times, SetLineRate), and read as the board sends: one or more
// replies, back to back, each followed by any number of 7C terminators (a
// dump also carries its byte 31, never examined). What it holds, in order of
// preference:
//  1. the whole burst reads so from its first byte: every reply is taken;
//  2. it reads so after 1 to MaxStray leading bytes (stray bytes glued to a
//     reply by a glitch): the replies are taken, the leading bytes dropped;
//  3. it reads so from its first byte up to a short tail of at most
//     MaxTrailer bytes (a board may send bytes of its own after a reply):
//     the replies before the tail are taken;
//  4. anything else is noise: the whole burst is dropped.
// A reply that begins but has not all its bytes yet is waited for across
// quiet gaps (replies split by the line or the adapter are joined) until no
// byte has come for the stale time; then the burst is decided as it stands.
// A burst that grows past MaxBurst bytes is noise: it is dropped, and so is
// everything up to the next quiet gap.
//
// Whoever wants to see what is dropped (the line monitor) sets a drop
// observer; without one, a drop costs one test of an empty function.
//
// Plain C++: time is passed in by the caller (a monotonic clock in ms).
#pragma once

#include "timedbytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// One reply as it came off the line.
struct TReply {
    std::vector<std::uint8_t> bytes; // as many bytes as its code says, check good
    std::int64_t atMs = 0;           // when its first byte arrived
};

class TReplyFramer {
public:
    static constexpr std::size_t MaxStray = 3;
    static constexpr std::size_t MaxTrailer = 8;
    static constexpr std::size_t MaxBurst = 256;
    // Quiet gap and stale time at 9600 baud and at any rate fast enough that
    // 3.5 character times fall below them.
    static constexpr std::int64_t MinGapMs = 4;
    static constexpr std::int64_t MinStaleMs = 100;

    // What happened to the bytes fed so far.
    struct TStats {
        std::uint64_t replies = 0;      // replies handed out
        std::uint64_t strayBytes = 0;   // leading bytes dropped before replies
        std::uint64_t trailerBytes = 0; // tails dropped after replies
        std::uint64_t noiseBytes = 0;   // bursts dropped as noise
        std::uint64_t noiseBursts = 0;
    };

    // Why bytes were dropped.
    enum class TDrop : std::uint8_t {
        stray,   // leading bytes before replies
        trailer, // a short tail after a reply
        noise,   // a burst that reads as no reply, or bytes up to the next gap
        stale,   // a reply that never got the rest of its bytes, or bytes
                 // and replies held when the framer was cleared
    };
    // Called with the bytes dropped and when the first of them came.
    using TDropObserver = std::function<void(TDrop why, const std::uint8_t* data, std::size_t n, std::int64_t atMs)>;
    void SetDropObserver(TDropObserver observer) { dropObserver_ = std::move(observer); }

    // The gap and the stale time for a line of `baud` (10 bits a character):
    // 3.5 and 30 character times, at least MinGapMs and MinStaleMs.
    void SetLineRate(int baud);
    std::int64_t GapMs() const { return gapMs_; }
    std::int64_t StaleMs() const { return staleMs_; }

    void Feed(const std::uint8_t* data, std::size_t n, std::int64_t nowMs);

    // Takes the next reply; false when there is none yet.
    bool Next(TReply& reply, std::int64_t nowMs);

    // Bytes held: an undecided burst.
    std::size_t Pending() const { return burst_.Size(); }
    // When Next() may have something without new bytes (meaningful while
    // Pending() > 0): the end of the quiet gap, or the stale time when a
    // reply waits for the rest of its bytes.
    std::int64_t WakeAtMs() const { return burst_.LastMs() + (waiting_ ? staleMs_ : gapMs_); }

    const TStats& Stats() const { return stats_; }

    void Clear();

private:
    struct TParse {
        std::vector<std::size_t> starts; // offsets of the replies read
        std::size_t end = 0;             // where reading stopped
        bool clean = false;              // it stopped at the end of the burst
        bool incomplete = false;         // it stopped inside a reply
    };
    TParse Parse(std::size_t from) const;
    // Decides the burst held; false when it waits for the rest of a reply.
    bool Decide(bool stale);
    void Take(const TParse& p);
    void DropBurst(TDrop why = TDrop::noise);
    void Report(TDrop why, std::size_t from, std::size_t n) const
    {
        if (dropObserver_ && n > 0)
            dropObserver_(why, burst_.Data() + from, n, burst_.TimeAt(from));
    }

    TTimedBytes burst_;
    std::deque<TReply> ready_;
    std::int64_t gapMs_ = MinGapMs;
    std::int64_t staleMs_ = MinStaleMs;
    bool waiting_ = false;    // the burst holds an incomplete reply
    bool discarding_ = false; // dropping noise up to the next quiet gap
    TStats stats_;
    TDropObserver dropObserver_;
};
