// SPDX-License-Identifier: MIT
#include "platform/mode_definition.h"

#include <cstdio>

namespace nyq::platform {
namespace {

const char* ParityLetter(Parity parity) {
    switch (parity) {
        case Parity::kNone:
            return "n";
        case Parity::kEven:
            return "e";
        case Parity::kOdd:
            return "o";
        case Parity::kMark:
            return "m";
        case Parity::kSpace:
            return "s";
    }
    return nullptr;
}

const char* StopBitText(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::kOne:
            return "1";
        case StopBits::kOneAndHalf:
            return "1.5";
        case StopBits::kTwo:
            return "2";
    }
    return nullptr;
}

const char* FlowControlSuffix(FlowControl flowControl) {
    switch (flowControl) {
        case FlowControl::kNone:
            return "";
        case FlowControl::kHardware:
            return ",p";
        case FlowControl::kXonXoff:
            return ",x";
    }
    return nullptr;
}

}  // namespace

bool FormatModeDefinition(const LineSettings& settings, char (&out)[kModeDefinitionSize]) {
    out[0] = '\0';
    const char* parity = ParityLetter(settings.parity);
    const char* stopBits = StopBitText(settings.stopBits);
    const char* flowControl = FlowControlSuffix(settings.flowControl);
    if (parity == nullptr || stopBits == nullptr || flowControl == nullptr) {
        return false;
    }
    const int length =
        std::snprintf(out, sizeof out, "%u,%s,%d,%s%s", static_cast<unsigned>(settings.baudRate), parity,
                      settings.dataBits, stopBits, flowControl);
    if (length < 0 || length >= kModeDefinitionSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace nyq::platform
