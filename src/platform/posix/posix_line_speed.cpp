// SPDX-License-Identifier: MIT
#include "platform/posix/posix_line_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace nyq::platform {

bool ReadLineSpeed(int fd, uint32_t* baudRate) {
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0) {
        return false;
    }
    *baudRate = settings.c_ospeed;
    return true;
}

bool WriteArbitraryLineSpeed(int fd, uint32_t baudRate) {
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0) {
        return false;
    }
    // The input rate follows the output rate when its own field (CIBAUD) is zero.
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = baudRate;
    settings.c_ospeed = baudRate;
    return ioctl(fd, TCSETS2, &settings) == 0;
}

}  // namespace nyq::platform
