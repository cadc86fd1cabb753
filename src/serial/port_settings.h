// The line settings of one COM port, with the ranges and codes that hosts pass through NYQOpen and
// NYQConfigCOM. The parity numbering is this library's own: 1 is even and 2 is odd.
#pragma once

#include <cstdint>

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

// Size of the buffer a definition string is built in, terminator included.
constexpr int kDefinitionSize = 120;

// Writes the definition string in the old mode-command syntax ("115200,n,8,1", "9600,e,7,2,x").
// False when the settings are not valid; `out` then holds an empty string.
bool FormatDefinition(const PortSettings& settings, char (&out)[kDefinitionSize]);

}  // namespace nyq
