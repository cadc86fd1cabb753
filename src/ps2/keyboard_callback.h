// SPDX-License-Identifier: MIT
// The function that the hardware-access library's keyboard hook calls for every scan code.
#pragma once

#include <cstdint>

#include "platform/hardware_access.h"

namespace nyq::ps2 {

// Codes that the controller reports about the line itself (resend, overrun), which no ring keeps.
constexpr uint8_t kScanCodeResend = 0xFE;
constexpr uint8_t kScanCodeOverrun = 0xFF;

// Files the code (the low 8 bits of `code`) into the capture rings. Allocates nothing, takes no lock
// and never waits.
void NYQ_HARDWARE_CALL KeyboardCallback(uint32_t code);

}  // namespace nyq::ps2
