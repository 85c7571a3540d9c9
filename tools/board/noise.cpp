// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise.h"

#include <cmath>

// owed_ accumulates a fractional byte count; whole bytes are handed out and the fraction kept. For
// example, 1000 B/s over 1500 us returns 1 and keeps 0.5. Time going backwards adds nothing. A
// backlog of MaxChunk or more returns MaxChunk and drops the rest.
std::size_t TNoiseSource::Due(std::int64_t nowUs, double bytesPerS)
{
    if (nowUs > lastUs_ && bytesPerS > 0)
        owed_ += bytesPerS * double(nowUs - lastUs_) / 1.0e6;
    if (nowUs > lastUs_)
        lastUs_ = nowUs;
    if (owed_ >= double(MaxChunk)) {
        owed_ = 0;
        return MaxChunk;
    }
    const double whole = std::floor(owed_);
    owed_ -= whole;
    return std::size_t(whole);
}

void TNoiseSource::Fill(std::size_t n, std::vector<std::uint8_t>& out)
{
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        // Each 64-bit draw yields 8 bytes, lowest first. Unused bytes carry over to the next call,
        // so the stream is the same however it is split.
        if (left_ == 0) {
            word_ = rng_.Next();
            left_ = 8;
        }
        out.push_back(std::uint8_t(word_ & 0xFF));
        word_ >>= 8;
        --left_;
    }
}
