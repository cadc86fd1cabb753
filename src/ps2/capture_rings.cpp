#include "ps2/capture_rings.h"

namespace nyq::ps2 {

ScanCodeRing scanCodeRing;
DigitRing digitRing;

void ResetCaptureRings() noexcept {
    scanCodeRing.ResetReadIndex();
    scanCodeRing.ResetWriteIndex();
    digitRing.ResetReadIndex();
    digitRing.ResetWriteIndex();
}

}  // namespace nyq::ps2
