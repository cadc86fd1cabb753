// SPDX-License-Identifier: MIT
#include "serial/port_settings.h"

namespace nyq {

bool IsValid(const PortSettings& settings) {
    return settings.portIndex >= 0 && settings.baudRate >= kMinBaudRate &&
           settings.baudRate <= kMaxBaudRate && settings.dataBits >= 5 && settings.dataBits <= 8 &&
           settings.parity >= 0 && settings.parity <= 4 && settings.stopBits >= 0 && settings.stopBits <= 2 &&
           settings.flowControl >= 0 && settings.flowControl <= 2;
}

platform::LineSettings ToLineSettings(const PortSettings& settings) {
    using platform::FlowControl;
    using platform::Parity;
    using platform::StopBits;
    platform::LineSettings line;
    if (!IsValid(settings)) {
        line.baudRate = 0;
        return line;
    }
    // The library's own parity numbering: 1 is even and 2 is odd.
    static const Parity kParities[] = {Parity::kNone, Parity::kEven, Parity::kOdd, Parity::kMark,
                                       Parity::kSpace};
    static const StopBits kStopBits[] = {StopBits::kOne, StopBits::kOneAndHalf, StopBits::kTwo};
    static const FlowControl kFlowControls[] = {FlowControl::kNone, FlowControl::kHardware,
                                                FlowControl::kXonXoff};
    line.baudRate = static_cast<uint32_t>(settings.baudRate);
    line.parity = kParities[settings.parity];
    line.dataBits = settings.dataBits;
    line.stopBits = kStopBits[settings.stopBits];
    line.flowControl = kFlowControls[settings.flowControl];
    return line;
}

}  // namespace nyq
