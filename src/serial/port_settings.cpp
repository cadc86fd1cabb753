#include "serial/port_settings.h"

#include <cstdio>

namespace nyq {

bool IsValid(const PortSettings& settings) {
    return settings.portIndex >= 0 && settings.baudRate >= kMinBaudRate &&
           settings.baudRate <= kMaxBaudRate && settings.dataBits >= 5 && settings.dataBits <= 8 &&
           settings.parity >= 0 && settings.parity <= 4 && settings.stopBits >= 0 && settings.stopBits <= 2 &&
           settings.flowControl >= 0 && settings.flowControl <= 2;
}

bool FormatDefinition(const PortSettings& settings, char (&out)[kDefinitionSize]) {
    out[0] = '\0';
    if (!IsValid(settings)) {
        return false;
    }
    static const char kParityLetters[] = {'n', 'e', 'o', 'm', 's'};
    static const char* const kStopBitTexts[] = {"1", "1.5", "2"};
    static const char* const kFlowSuffixes[] = {"", ",p", ",x"};
    std::snprintf(out, sizeof out, "%d,%c,%d,%s%s", static_cast<int>(settings.baudRate),
                  kParityLetters[settings.parity], static_cast<int>(settings.dataBits),
                  kStopBitTexts[settings.stopBits], kFlowSuffixes[settings.flowControl]);
    return true;
}

}  // namespace nyq
