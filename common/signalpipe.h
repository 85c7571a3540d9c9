// SPDX-License-Identifier: GPL-3.0-or-later
// Termination signals as bytes in a pipe.
//
// SIGINT, SIGTERM and SIGHUP do no more in their handler than write the
// signal's number into a pipe; a program watches the other end in its event
// loop (a QSocketNotifier) and stops on its own terms: the console closes its
// window as its close box does, the simulated board removes its link.
//
// Plain C++ on POSIX.
#pragma once

// Installs the handlers (once per process) and returns the end of the pipe
// to watch for reading, non-blocking; -1 when the pipe cannot be made, with
// errno set.
int TerminationSignalFd();

// Reads away what is waiting in the pipe; the number of the last signal
// read, or 0 when none was waiting.
int TakeTerminationSignals();
