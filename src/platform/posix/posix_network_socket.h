// SPDX-License-Identifier: MIT
// The POSIX side of the network transport: name resolution, a TCP connection within its bound, and the
// socket the network device reads and writes.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace nyq::platform {

// Opens "rfc2217://HOST:PORT"; null with errno set to the cause when that fails. The device's locks
// and clock come from `platform`.
std::unique_ptr<SerialDevice> OpenPosixNetworkSerialDevice(const std::string& portName, Platform& platform);

}  // namespace nyq::platform
