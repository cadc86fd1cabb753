// SPDX-License-Identifier: MIT
#include "ps2/capture_rings.h"

namespace nyq::ps2 {

ScanCodeRing scanCodeRing;
DigitRing digitRing;

void ResetCaptureRings() noexcept {
    scanCodeRing.Reset();
    digitRing.Reset();
}

}  // namespace nyq::ps2
