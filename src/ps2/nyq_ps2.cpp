// SPDX-License-Identifier: MIT
#include "ps2/nyq_ps2.h"

#include <utility>

#include "ps2/capture_rings.h"
#include "ps2/keyboard_callback.h"
#include "ps2/keyboard_hook_claim.h"

namespace nyq {
namespace {

// Takes `count` entries out of `ring`, pausing while it is empty; the pause counter runs over the
// whole call, so the limit holds however the gaps fall.
template <typename Ring>
int32_t TakeWithin(Ring& ring, platform::Clock& clock, int pauseLimit, uint8_t* buffer, int32_t count) {
    int pauses = 0;
    for (int32_t i = 0; i < count; ++i) {
        while (!ring.Take(&buffer[i])) {
            clock.SleepMs(CNYQPS2::kPauseMs);
            if (++pauses > pauseLimit) {
                return -1;
            }
        }
    }
    return count;
}

}  // namespace

CNYQPS2::CNYQPS2(std::shared_ptr<platform::HardwareAccess> hardware, platform::Clock& clock)
    : hardware(std::move(hardware)), clock(clock) {}

CNYQPS2::~CNYQPS2() = default;

bool CNYQPS2::Open() {
    if (tvicHandle != nullptr || !hardware || !ps2::ClaimKeyboardHook()) {
        return false;
    }
    tvicHandle =
        hardware->OpenTVicHW32(nullptr, platform::kHardwareServiceName, platform::kHardwareDeviceName);
    if (tvicHandle == nullptr) {
        ps2::ReleaseKeyboardHook();
        return false;
    }
    hardware->HookKeyboard(tvicHandle, &ps2::KeyboardCallback);
    hardware->SetHardAccess(tvicHandle, true);
    hardware->PutScanCode(tvicHandle, 0);
    static_cast<void>(hardware->GetScanCode(tvicHandle));
    return true;
}

void CNYQPS2::Close() {
    if (tvicHandle == nullptr) {
        return;
    }
    hardware->UnhookKeyboard(tvicHandle);
    hardware->CloseTVicHW32(tvicHandle);
    tvicHandle = nullptr;
    ps2::ReleaseKeyboardHook();
}

int32_t CNYQPS2::SendBytes(const uint8_t* bytes, int32_t count) {
    if (tvicHandle == nullptr) {
        return -1;
    }
    // Whatever came before belongs to no answer of these bytes.
    ps2::ResetCaptureRings();
    for (int32_t i = 0; i < count; ++i) {
        if (!WaitInputEmpty()) {
            return -1;
        }
        hardware->SetPortByte(tvicHandle, platform::kKeyboardDataPort, bytes[i]);
    }
    return count;
}

bool CNYQPS2::WaitInputEmpty() {
    if (tvicHandle == nullptr) {
        return false;
    }
    const auto empty = [this] {
        return (hardware->GetPortByte(tvicHandle, platform::kKeyboardStatusPort) &
                platform::kInputBufferFull) == 0;
    };
    for (int poll = 0; poll < kInputPollsWithoutPause; ++poll) {
        if (empty()) {
            return true;
        }
    }
    for (int pause = 0; pause < kInputPauseLimit; ++pause) {
        clock.SleepMs(kPauseMs);
        if (empty()) {
            return true;
        }
    }
    // The pause that would go past the limit ends the wait, as in the readers.
    clock.SleepMs(kPauseMs);
    return false;
}

int32_t CNYQPS2::ReadScanCodes(uint8_t* buffer, int32_t count) {
    if (tvicHandle == nullptr) {
        return -1;
    }
    return TakeWithin(ps2::scanCodeRing, clock, kScanCodePauseLimit, buffer, count);
}

int32_t CNYQPS2::ReadDigits(uint8_t* buffer, int32_t count) {
    if (tvicHandle == nullptr) {
        return -1;
    }
    return TakeWithin(ps2::digitRing, clock, kDigitPauseLimit, buffer, count);
}

}  // namespace nyq
