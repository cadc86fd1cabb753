// SPDX-License-Identifier: MIT
#include "platform/line_settings.h"

namespace nyq::platform {

bool IsSupported(const LineSettings& settings) {
    if (settings.baudRate == 0 || settings.dataBits < 5 || settings.dataBits > 8) {
        return false;
    }
    switch (settings.stopBits) {
        case StopBits::kOne:
            return true;
        case StopBits::kOneAndHalf:
            return settings.dataBits == 5;
        case StopBits::kTwo:
            return settings.dataBits != 5;
    }
    return false;
}

}  // namespace nyq::platform
