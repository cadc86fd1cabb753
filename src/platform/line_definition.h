// The line settings that a definition string in the old mode-command syntax stands for
// ("baud,parity,data,stop" followed by ",p" for hardware handshake or ",x" for XON/XOFF), for the
// backends that have no system call to read it.
#pragma once

#include <cstdint>

namespace nyq::platform {

enum class Parity { kNone, kEven, kOdd, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };
enum class FlowControl { kNone, kHardware, kXonXoff };

struct LineDefinition {
    uint32_t baudRate = 0;
    Parity parity = Parity::kNone;
    int dataBits = 8;
    StopBits stopBits = StopBits::kOne;
    FlowControl flowControl = FlowControl::kNone;
};

// False, with `out` untouched, when the text is not a definition: a missing or non-numeric field,
// an unknown letter, data bits outside 5 to 8, or anything left over.
bool ParseLineDefinition(const char* text, LineDefinition* out);

}  // namespace nyq::platform
