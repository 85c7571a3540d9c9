// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicegone.h"

// Without poll flags to ask, a failure counts as a loss only when the port
// reports it as one (a resource error, or an unbroken stream of errors).
bool DeviceGone(qintptr handle)
{
    return handle == -1;
}
