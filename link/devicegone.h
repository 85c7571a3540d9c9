// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the device under an open port has gone (adapter pulled,
// pseudo-terminal hung up), asked of the port's native handle.
//
// QSerialPort tells a failed read or write, but not whether the device is
// gone for good or the failure was transient (EAGAIN, EINTR): on POSIX the
// descriptor's poll flags tell (devicegone_unix.cpp); elsewhere QSerialPort's
// resource error is taken at its word (devicegone_other.cpp).
#pragma once

#include <QtGlobal>

bool DeviceGone(qintptr handle);
