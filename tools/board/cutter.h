// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the console's byte stream into the frames the board acts on.
//
// The console sends 4-byte command frames (code, 02, code XOR 02, 7C) and the
// 32-byte parameter frame (code 171). A read from the pseudo-terminal returns
// whatever has arrived: half a frame, two frames, line noise. The cutter keeps
// the bytes not yet consumed between reads and hands out frames in arrival
// order:
//  - a command frame is recognised by a known command code followed by 02 and
//    the check; its terminator is consumed when it follows and is otherwise
//    not required (a lone 7C is skipped like any byte that begins no frame);
//  - a parameter frame is taken when its check byte (30) is good, or, with a
//    bad check, when byte 31 is the terminator: the board then refuses it;
//  - anything else is skipped one byte at a time, so the stream resynchronises
//    on the next frame;
//  - an incomplete candidate waits for its remaining bytes and is dropped by
//    one byte once no byte has arrived for StaleMs.
//
// Plain C++: time is passed in by the caller (a monotonic clock in ms).
#pragma once

#include "codec.h"
#include "timedbytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>

struct TIncomingFrame {
    std::uint8_t code = 0;
    // For fcParameters: whether the check byte matched; the frame itself
    // (31 bytes that count, the terminator not included).
    bool checkOk = true;
    TParameterFrame bytes{};
};

class TCommandCutter {
public:
    static constexpr std::int64_t StaleMs = 100;
    // A stream that never completes a frame cannot grow the buffer past this.
    static constexpr std::size_t MaxPending = 4096;

    void Feed(const std::uint8_t* data, std::size_t n, std::int64_t nowMs);

    // Takes the next complete frame; false when there is none yet.
    bool Next(TIncomingFrame& frame, std::int64_t nowMs);

    std::size_t Pending() const { return buf_.Size(); }
    // When the pending bytes go stale (meaningful while Pending() > 0).
    std::int64_t StaleAt() const { return buf_.LastMs() + StaleMs; }
    // Bytes skipped since the last call (line noise, broken frames).
    std::size_t TakeSkipped()
    {
        const std::size_t n = skipped_;
        skipped_ = 0;
        return n;
    }

    static bool IsCommandCode(std::uint8_t code);

    void Clear()
    {
        buf_.Clear();
        ready_.clear();
    }

private:
    bool Extract(TIncomingFrame& frame, bool stale);
    void Skip(std::size_t n);

    TTimedBytes buf_;
    // Frames completed while stale bytes were flushed ahead of new ones.
    std::deque<TIncomingFrame> ready_;
    std::size_t skipped_ = 0;
};
