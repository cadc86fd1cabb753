// The POSIX serial backend: a tty device driven through termios, with the Win32 timeout semantics
// emulated over poll.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace nyq::platform {

// COMn is /dev/ttyS{n-1}: COM1 is /dev/ttyS0.
std::string DevicePathForPort(int portNumber);

// Opens a tty by path; null when it cannot be opened or is no tty.
std::unique_ptr<SerialDevice> OpenPosixSerialDevice(const std::string& path);

}  // namespace nyq::platform
