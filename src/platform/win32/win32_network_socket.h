// SPDX-License-Identifier: MIT
// The Windows side of the network transport: Winsock, loaded from the system folder the first time a
// network name is opened, so that the DLL imports nothing beyond KERNEL32 and msvcrt and loads, and
// serves COM ports, on a machine without a network stack.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace nyq::platform {

// Opens "rfc2217://HOST:PORT"; null with the cause in the thread's last error (a Winsock code such as
// WSAECONNREFUSED or WSAETIMEDOUT, ERROR_INVALID_NAME for a malformed name, ERROR_MOD_NOT_FOUND
// without Winsock).
std::unique_ptr<SerialDevice> OpenWin32NetworkSerialDevice(const std::string& portName, Platform& platform);

}  // namespace nyq::platform
