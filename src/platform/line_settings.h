// SPDX-License-Identifier: MIT
// The line settings of a serial device as the library hands them to a backend: the rate, the
// character format and the flow control. Each backend puts them into force in its own way (the Win32
// one through a mode-command definition, the POSIX one through termios) and refuses the same ones.
#pragma once

#include <cstdint>

namespace nyq::platform {

enum class Parity { kNone, kEven, kOdd, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };
enum class FlowControl { kNone, kHardware, kXonXoff };

struct LineSettings {
    uint32_t baudRate = 9600;
    Parity parity = Parity::kNone;
    int dataBits = 8;
    StopBits stopBits = StopBits::kOne;
    FlowControl flowControl = FlowControl::kNone;
};

// Whether a backend may put the settings into force: a rate above 0, 5 to 8 data bits, and stop bits
// that a UART of the 16550 kind can frame with that word length -- one and a half only with 5 data
// bits, two only with 6 to 8. Windows refuses the other combinations, so every backend refuses them
// too rather than put a nearby format into force.
bool IsSupported(const LineSettings& settings);

}  // namespace nyq::platform
