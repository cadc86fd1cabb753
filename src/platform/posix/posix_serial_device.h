// SPDX-License-Identifier: MIT
// The POSIX serial backend: a tty device driven through termios, with the Win32 timeout semantics
// emulated over poll.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace nyq::platform {

// COMn is /dev/ttyS{n-1}: COM1 is /dev/ttyS0.
std::string DevicePathForPort(int portNumber);

// Opens a tty by path in raw mode; null when it cannot be opened, is no tty (errno ENOTTY), or is
// already held by another device object of this process or another one using the same lock (EBUSY).
// On null errno holds the cause, and the tty's settings are as they were. The device puts back the
// settings it found when it is destroyed.
std::unique_ptr<SerialDevice> OpenPosixSerialDevice(const std::string& path);

// The same for a path the host named: only a character device that the kernel classes as a terminal
// is opened at all; any other name is refused with ENOTTY (missing: ENOENT) and left untouched. (COMn's own
// node is opened as it stands: it need not exist where a supervisor hands over a pty for its opens.)
std::unique_ptr<SerialDevice> OpenNamedPosixSerialDevice(const std::string& path);

}  // namespace nyq::platform
