// SPDX-License-Identifier: MIT
// The Win32 serial backend: a COM device opened for synchronous transfers and driven through the
// communications functions, each operation mapping onto one call.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace nyq::platform {

// Opens COMn (n counted from 1) as "\\.\COMn"; null when the device cannot be opened or n needs more
// than the two digits that the name buffer holds, with the cause as the thread's last error (the
// system's own from CreateFileA; ERROR_INVALID_NAME for such an n).
std::unique_ptr<SerialDevice> OpenWin32SerialDevice(int portNumber);

// Whether the name is "\\.\COMn" for any n from 1 (letter case ignored): USB-serial adapters and
// virtual COM drivers are numbered far above 10.
bool IsComDeviceName(const char* name);

// Opens a COM device by its full device name, as OpenWin32SerialDevice opens COMn.
std::unique_ptr<SerialDevice> OpenWin32SerialDeviceNamed(const char* deviceName);

}  // namespace nyq::platform
