// SPDX-License-Identifier: GPL-3.0-or-later
// The line rate set on a terminal, as the console's serial port configured
// it: what a real board's UART would be running at.
#pragma once

// Bits per second of the terminal's output side, standard or custom rate;
// 0 when it cannot be read.
int LineRate(int fd);
