// SPDX-License-Identifier: MIT
#include "ps2/keyboard_callback.h"

#include "ps2/capture_rings.h"
#include "ps2/scan_code_digit.h"

namespace nyq::ps2 {

void NYQ_HARDWARE_CALL KeyboardCallback(uint32_t code) {
    const auto scanCode = static_cast<uint8_t>(code & 0xFFu);
    if (scanCode == kScanCodeResend || scanCode == kScanCodeOverrun) {
        return;
    }
    scanCodeRing.Put(scanCode);
    if ((scanCode & 0x80u) == 0) {
        return;
    }
    // A break code: its character, kNoDigit for keys that are no hexadecimal digit.
    digitRing.Put(ScanCodeToHexDigit(scanCode));
}

}  // namespace nyq::ps2
