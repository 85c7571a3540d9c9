// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from the rest of the board: the kernel's termios2, which carries a
// custom rate as a number, clashes with the C library's <termios.h>.
#include "linerate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

int LineRate(int fd)
{
    struct termios2 tio {};
    if (fd < 0 || ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return int(tio.c_ospeed);
}
