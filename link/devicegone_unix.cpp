// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicegone.h"

#include <poll.h>

bool DeviceGone(qintptr handle)
{
    const int fd = int(handle);
    if (fd < 0)
        return true;
    // Gone when the descriptor reports a hang-up or an error; a transient
    // failure leaves it readable or idle.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
