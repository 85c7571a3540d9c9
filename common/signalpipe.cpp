// SPDX-License-Identifier: GPL-3.0-or-later
#include "signalpipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

// The two ends of the pipe, -1 until TerminationSignalFd makes it: [0] is read by the program and
// [1] is written by the handler.
int fds[2] = {-1, -1};

extern "C" void OnTerminationSignal(int sig)
{
    // The write below may change errno, and the code the signal interrupted would then see a wrong
    // errno.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // The write end is non-blocking, so a full pipe drops the byte instead of blocking inside the
    // handler.
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &b, 1);
    errno = saved;
}

} // namespace

int TerminationSignalFd()
{
    // Later calls hand back the same end and install nothing twice.
    if (fds[0] >= 0)
        return fds[0];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    return fds[0];
}

int TakeTerminationSignals()
{
    int last = 0;
    unsigned char b = 0;
    // The read end is non-blocking, so the loop stops once the pipe is empty, and only the last
    // signal's number is kept.
    while (fds[0] >= 0 && ::read(fds[0], &b, 1) == 1)
        last = b;
    return last;
}
