// SPDX-License-Identifier: GPL-3.0-or-later
#include "scheduler.h"

#include <algorithm>
#include <cmath>

// Rounds nowUs up to the next beat counted from startUs, strictly after nowUs. With start 1,000
// and period 500, a now of 2,200 gives 2,500, and a now of 2,000 also gives 2,500; beats in
// between are skipped. periodUs must be above 0, which holds because a kind only gets a next time
// when its period is positive.
std::int64_t TReplyScheduler::BeatAfter(std::int64_t startUs, std::int64_t periodUs, std::int64_t nowUs)
{
    if (nowUs < startUs)
        return startUs + periodUs;
    return startUs + ((nowUs - startUs) / periodUs + 1) * periodUs;
}

void TReplyScheduler::Start(std::int64_t nowUs)
{
    if (options_.unsolicited.empty() || options_.unsolicitedEveryMs <= 0)
        return;
    unsolicitedStartUs_ = nowUs;
    unsolicitedNextUs_ = nowUs;
}

void TReplyScheduler::Answered(const std::vector<std::uint8_t>& reply, std::int64_t nowUs)
{
    // Only a reply starting with the repeat code starts a repeat. Any other answer leaves a
    // running repeat alone, while a matching one replaces the bytes and restarts the time. A
    // window shorter than one period, such as 0.005 s against 10 ms, gives no repeat at all.
    if (reply.empty() || options_.repeatCode < 0 || reply[0] != options_.repeatCode || options_.repeatEveryMs <= 0)
        return;
    repeatBytes_ = reply;
    repeatStartUs_ = nowUs;
    repeatEndUs_ = nowUs + std::int64_t(std::llround(options_.repeatForS * 1.0e6));
    repeatNextUs_ = nowUs + std::int64_t(options_.repeatEveryMs) * 1000;
    if (repeatNextUs_ > repeatEndUs_)
        repeatNextUs_ = -1;
}

void TReplyScheduler::Stop()
{
    repeatNextUs_ = -1;
    unsolicitedNextUs_ = -1;
    repeatBytes_.clear();
}

std::int64_t TReplyScheduler::NextDueUs() const
{
    if (repeatNextUs_ < 0)
        return unsolicitedNextUs_;
    if (unsolicitedNextUs_ < 0)
        return repeatNextUs_;
    return std::min(repeatNextUs_, unsolicitedNextUs_);
}

std::vector<TReplyScheduler::TDue> TReplyScheduler::TakeDue(std::int64_t nowUs)
{
    std::vector<TDue> due;
    const bool repeatDue = repeatNextUs_ >= 0 && repeatNextUs_ <= nowUs;
    const bool unsolicitedDue = unsolicitedNextUs_ >= 0 && unsolicitedNextUs_ <= nowUs;
    // When both kinds are due, the earlier goes first and a tie goes to the repeat. Each kind
    // fires at most once per call, however many beats have passed.
    const bool repeatFirst = repeatDue && (!unsolicitedDue || repeatNextUs_ <= unsolicitedNextUs_);
    auto takeRepeat = [&] {
        due.push_back({true, repeatBytes_.front(), repeatBytes_});
        repeatNextUs_ = BeatAfter(repeatStartUs_, std::int64_t(options_.repeatEveryMs) * 1000, nowUs);
        // A beat landing exactly on repeatEndUs_ still fires; the first beat beyond it ends the
        // repeat and frees its bytes.
        if (repeatNextUs_ > repeatEndUs_) {
            repeatNextUs_ = -1;
            repeatBytes_.clear();
        }
    };
    auto takeUnsolicited = [&] {
        for (const std::uint8_t code : options_.unsolicited)
            due.push_back({false, code, {}});
        unsolicitedNextUs_ = BeatAfter(unsolicitedStartUs_, std::int64_t(options_.unsolicitedEveryMs) * 1000, nowUs);
    };
    if (repeatFirst)
        takeRepeat();
    if (unsolicitedDue)
        takeUnsolicited();
    if (repeatDue && !repeatFirst)
        takeRepeat();
    return due;
}
