// SPDX-License-Identifier: MIT
// Whether a character device is a terminal, told from its device number alone, so that a device that is
// none is never opened: opening acts on some devices (a watchdog arms, the pty multiplexer makes a new
// pty), and a host that names the wrong path must not set that off.
#pragma once

#include <sys/types.h>

namespace nyq::platform {

enum class DeviceClass {
    kTerminal,  // the kernel classes it as a tty (or it is a pty's terminal end)
    kOther,     // any other device, or the pty multiplexer
    kUnknown,   // the system does not say (no device classes in sysfs): only opening it tells
};

// The class of the character device numbered `device`, from /sys/dev/char/MAJOR:MINOR, which links to
// the device under its class. The terminal ends of Unix 98 ptys (/dev/pts/N) have no entry there and
// are told by their major numbers. Opens nothing.
DeviceClass ClassOfCharacterDevice(dev_t device);

// Whether `device` is the terminal end of a Unix 98 pty.
bool IsPseudoTerminalDevice(dev_t device);

}  // namespace nyq::platform
