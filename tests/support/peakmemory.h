// SPDX-License-Identifier: GPL-3.0-or-later
// The peak resident memory of this process, for tests that bound what a
// piece of work may take: start counting afresh, do the work, read the peak.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when unknown.
inline long ProcStatusKiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return value;
}

// Counts the peak resident memory from now on: while it lives, Growth()
// is how far the peak (VmHWM) rose above the resident memory at its start.
class TPeakMemory {
public:
    TPeakMemory()
    {
        // "5" resets the peak to the present resident size (Linux 4.0 on).
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            reset_ = std::fputs("5", f) >= 0;
            reset_ = (std::fclose(f) == 0) && reset_;
        }
        start_ = reset_ ? ProcStatusKiB("VmRSS") : ProcStatusKiB("VmHWM");
    }

    // False when the peak could not be reset: Growth() then only counts a
    // peak above the highest one before.
    bool Reset() const { return reset_; }
    long GrowthKiB() const { return ProcStatusKiB("VmHWM") - start_; }

private:
    bool reset_ = false;
    long start_ = 0;
};
