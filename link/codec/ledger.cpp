// SPDX-License-Identifier: GPL-3.0-or-later
#include "ledger.h"

#include "codec.h"

// A parameter frame is known only by its size and code, its check untested; a command frame must
// carry 0x02 and code XOR 0x02 as MakeCommandFrame builds it.
std::uint8_t TRequestLedger::ReplyCodeOf(const std::uint8_t* frame, std::size_t n)
{
    if (n == ParameterFrameSize && frame[0] == fcParameters)
        return fcParameters;
    if (n != CommandFrameSize || frame[1] != 0x02 || frame[2] != std::uint8_t(frame[0] ^ 0x02))
        return 0;
    switch (frame[0]) {
    case fcWriteRequest:
    case fcConnect:
    case fcDisconnect:
    case fcStart:
    case fcReadParameters:
    case fcStoreFlash:
    case fcResetParameters:
    case fcMeasure:
        return frame[0];
    default: // fcStop is never answered
        return 0;
    }
}

void TRequestLedger::SetLineRate(int baud)
{
    if (baud <= 0)
        return;
    // Rounded up: at 9600 baud 320000 / 9600 is 33.3, so 34, giving 1034 ms, the same as the
    // default.
    deadlineMs_ = BaseDeadlineMs + (std::int64_t(ParameterFrameSize) * 10 * 1000 + baud - 1) / baud;
}

void TRequestLedger::Asked(std::uint8_t code, std::int64_t nowMs)
{
    if (code == 0)
        return;
    // Expiring first means the MaxOpen limit counts only requests still within their deadline.
    Expire(code, nowMs);
    auto& q = open_[code];
    // When the queue is full the oldest request is dropped and counted as expired, not answered.
    if (q.size() >= MaxOpen) {
        q.pop_front();
        ++counts_[code].expired;
    }
    q.push_back({nowMs, nowMs + deadlineMs_});
    ++counts_[code].asked;
}

bool TRequestLedger::Answer(std::uint8_t code, std::int64_t atMs)
{
    Expire(code, atMs);
    auto& q = open_[code];
    // Requests queue in the order sent, so when the oldest was sent after the reply arrived, every
    // other one was too.
    if (q.empty() || q.front().sentMs > atMs) {
        ++counts_[code].refused;
        return false;
    }
    q.pop_front();
    ++counts_[code].answered;
    return true;
}

std::size_t TRequestLedger::Open(std::uint8_t code, std::int64_t nowMs) const
{
    std::size_t n = 0;
    for (const TRequest& r : open_[code])
        n += r.deadlineMs >= nowMs;
    return n;
}

TRequestLedger::TCounts TRequestLedger::Total() const
{
    TCounts t;
    for (const TCounts& c : counts_) {
        t.asked += c.asked;
        t.answered += c.answered;
        t.refused += c.refused;
        t.expired += c.expired;
    }
    return t;
}

void TRequestLedger::Clear()
{
    for (std::size_t code = 0; code < open_.size(); ++code) {
        // Cleared requests are counted as expired, so asked always equals answered plus expired
        // plus those still open.
        counts_[code].expired += open_[code].size();
        open_[code].clear();
    }
}

void TRequestLedger::Expire(std::uint8_t code, std::int64_t nowMs)
{
    auto& q = open_[code];
    // Stops at the first request still within its deadline; later ones are left for a later call.
    while (!q.empty() && q.front().deadlineMs < nowMs) {
        q.pop_front();
        ++counts_[code].expired;
    }
}
