// SPDX-License-Identifier: GPL-3.0-or-later
#include "framer.h"

#include "codec.h"

#include <algorithm>

namespace {

// How long a reply beginning with `code` is on the line, as far as its
// check goes. A board may answer STOP like any command (AF 02 AD): the
// console acts on no such reply, but it is read over like any other.
std::size_t FrameLength(std::uint8_t code)
{
    return code == fcStop ? AckFrameSize : ReplyLength(code);
}

} // namespace

void TReplyFramer::SetLineRate(int baud)
{
    if (baud <= 0)
        return;
    // 10 bits a character; rounded up to whole milliseconds.
    const auto chars = [baud](std::int64_t tenthsOfChars) {
        return (tenthsOfChars * 1000 + baud - 1) / baud;
    };
    gapMs_ = std::max(MinGapMs, chars(35));
    staleMs_ = std::max(MinStaleMs, chars(300));
}

void TReplyFramer::Clear()
{
    if (dropObserver_) {
        for (const TReply& r : ready_)
            dropObserver_(TDrop::stale, r.bytes.data(), r.bytes.size(), r.atMs);
        Report(TDrop::stale, 0, burst_.Size());
    }
    burst_.Clear();
    ready_.clear();
    waiting_ = false;
    discarding_ = false;
}

void TReplyFramer::Feed(const std::uint8_t* data, std::size_t n, std::int64_t nowMs)
{
    if (n == 0)
        return;
    const bool quietBefore = burst_.QuietFor(nowMs, gapMs_);
    if (discarding_) {
        if (!quietBefore) {
            // The noise is not kept, but its time is: the gap counts from it.
            if (dropObserver_)
                dropObserver_(TDrop::noise, data, n, nowMs);
            burst_.Append(data, n, nowMs);
            stats_.noiseBytes += burst_.DropFront(n);
            return;
        }
        discarding_ = false;
    }
    // A quiet gap ends the burst held, unless it waits for the rest of a
    // reply: then these bytes may be that rest.
    if (!burst_.Empty() && quietBefore)
        Decide(burst_.QuietFor(nowMs, staleMs_));
    burst_.Append(data, n, nowMs);
    if (burst_.Size() > MaxBurst) {
        DropBurst();
        discarding_ = true;
    }
}

bool TReplyFramer::Next(TReply& reply, std::int64_t nowMs)
{
    if (ready_.empty() && !burst_.Empty() && burst_.QuietFor(nowMs, gapMs_))
        Decide(burst_.QuietFor(nowMs, staleMs_));
    if (ready_.empty())
        return false;
    reply = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

TReplyFramer::TParse TReplyFramer::Parse(std::size_t from) const
{
    TParse p;
    std::size_t pos = from;
    for (;;) {
        if (!p.starts.empty()) {
            // A dump carries byte 31, which is never examined.
            if (burst_[p.starts.back()] == fcReadParameters && pos < burst_.Size())
                ++pos;
            while (pos < burst_.Size() && burst_[pos] == FrameEnd)
                ++pos;
        }
        p.end = pos;
        if (pos == burst_.Size()) {
            p.clean = !p.starts.empty();
            return p;
        }
        const std::size_t len = FrameLength(burst_[pos]);
        if (len == 0)
            return p;
        if (burst_.Size() - pos < len) {
            p.incomplete = true;
            return p;
        }
        if (!IsReplyCheckValid(burst_.Data() + pos, len))
            return p;
        p.starts.push_back(pos);
        pos += len;
    }
}

bool TReplyFramer::Decide(bool stale)
{
    waiting_ = false;
    const TParse whole = Parse(0);
    if (whole.clean) {
        Take(whole);
        return true;
    }
    bool incomplete = whole.incomplete;
    if (!incomplete || stale) {
        for (std::size_t skip = 1; skip <= MaxStray && skip < burst_.Size(); ++skip) {
            const TParse p = Parse(skip);
            if (p.clean) {
                stats_.strayBytes += skip;
                Report(TDrop::stray, 0, skip);
                Take(p);
                return true;
            }
            incomplete = incomplete || p.incomplete;
        }
    }
    if (incomplete && !stale) {
        waiting_ = true;
        return false;
    }
    if (!whole.starts.empty() && burst_.Size() - whole.end <= MaxTrailer) {
        stats_.trailerBytes += burst_.Size() - whole.end;
        Report(TDrop::trailer, whole.end, burst_.Size() - whole.end);
        Take(whole);
        return true;
    }
    DropBurst(incomplete ? TDrop::stale : TDrop::noise);
    return true;
}

void TReplyFramer::Take(const TParse& p)
{
    for (std::size_t start : p.starts) {
        const std::size_t len = FrameLength(burst_[start]);
        TReply r;
        r.bytes.assign(burst_.Data() + start, burst_.Data() + start + len);
        r.atMs = burst_.TimeAt(start);
        ready_.push_back(std::move(r));
        ++stats_.replies;
    }
    burst_.Clear();
}

void TReplyFramer::DropBurst(TDrop why)
{
    Report(why, 0, burst_.Size());
    stats_.noiseBytes += burst_.Size();
    ++stats_.noiseBursts;
    burst_.Clear();
    waiting_ = false;
}
