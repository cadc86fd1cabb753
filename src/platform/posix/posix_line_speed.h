// SPDX-License-Identifier: MIT
// Line rates through the kernel's termios2 interface, which takes any rate in bits per second and
// reports the rate in force however it was set. <termios.h> cannot share a translation unit with
// it (both define struct termios), so it has this one to itself.
#pragma once

#include <cstdint>

namespace nyq::platform {

// The output rate that the driver reports as in force.
bool ReadLineSpeed(int fd, uint32_t* baudRate);

// Puts `baudRate` into force for both directions as an arbitrary rate, every other setting left as
// it is. For the rates that have no Bxxx constant.
bool WriteArbitraryLineSpeed(int fd, uint32_t baudRate);

}  // namespace nyq::platform
