// SPDX-License-Identifier: MIT
// The line settings of one COM port, with the ranges and codes that hosts pass through NYQOpen and
// NYQConfigCOM. The parity numbering is this library's own: 1 is even and 2 is odd.
#pragma once

#include <cstdint>

#include "platform/line_settings.h"

namespace nyq {

struct PortSettings {
    int32_t portIndex = 0;      // 0 is COM1
    int32_t baudRate = 115200;  // 100 to 921600
    int32_t dataBits = 8;       // 5 to 8
    int32_t parity = 0;         // 0 none, 1 even, 2 odd, 3 mark, 4 space
    int32_t stopBits = 0;       // 0 one, 1 one and a half, 2 two
    int32_t flowControl = 0;    // 0 none, 1 hardware handshake, 2 XON/XOFF
};

constexpr int32_t kMinBaudRate = 100;
constexpr int32_t kMaxBaudRate = 921600;

// The fields are tested in declaration order; the first that is out of range ends the test.
bool IsValid(const PortSettings& settings);

// The line settings that valid settings stand for, as the platform takes them; the port index is not
// one of them. Settings that are not valid give settings that no backend puts into force.
platform::LineSettings ToLineSettings(const PortSettings& settings);

}  // namespace nyq
