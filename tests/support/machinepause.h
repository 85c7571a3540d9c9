// SPDX-License-Identifier: GPL-3.0-or-later
// Pauses of the whole machine, for tests that time the console's event loop.
//
// A virtual machine is now and then stopped as a whole by its host, for a
// few hundred milliseconds; every thread stops with it. A thread of the
// test's own, which does nothing but wake every few milliseconds, sees such
// a pause as a late wake-up. A gap the console leaves in its work can then
// be told apart from the part of it the machine was not running at all.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TMachinePauses {
public:
    using Clock = std::chrono::steady_clock;

    // Watches from now on; a wake-up later than `late` counts as a pause.
    explicit TMachinePauses(std::chrono::milliseconds late = std::chrono::milliseconds(40))
        : late_(late), thread_([this] { Watch(); })
    {
    }
    ~TMachinePauses()
    {
        stop_ = true;
        thread_.join();
    }
    TMachinePauses(const TMachinePauses&) = delete;
    TMachinePauses& operator=(const TMachinePauses&) = delete;

    // How long the machine was paused between two moments, in ms.
    qint64 PausedWithin(Clock::time_point from, Clock::time_point to) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Clock::duration paused{};
        for (const auto& [start, end] : pauses_) {
            const auto a = std::max(start, from);
            const auto b = std::min(end, to);
            if (b > a)
                paused += b - a;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(paused).count();
    }

    // Every pause seen so far, and the longest, in ms.
    int Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(pauses_.size());
    }
    qint64 Longest() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Clock::duration longest{};
        for (const auto& [start, end] : pauses_)
            longest = std::max(longest, end - start);
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
    }

private:
    void Watch()
    {
        constexpr auto step = std::chrono::milliseconds(5);
        auto last = Clock::now();
        while (!stop_) {
            std::this_thread::sleep_for(step);
            const auto now = Clock::now();
            if (now - last > late_) {
                // It should have woken `step` after `last`: the rest is the pause.
                std::lock_guard<std::mutex> lock(mutex_);
                pauses_.emplace_back(last + step, now);
            }
            last = now;
        }
    }

    const Clock::duration late_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> pauses_;
    std::thread thread_; // last: it starts once everything above is there
};
