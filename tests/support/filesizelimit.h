// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk, for tests: the file-size limit of this process.
#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file this process writes can grow beyond `bytes`, as
// on a full disk: such a write fails (EFBIG) rather than raising SIGXFSZ.
// Keep it around the write under test only: a test log that goes to a file
// could not be written either.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};
