// SPDX-License-Identifier: MIT
#include "ps2/nyq_ps2.h"

#include <utility>

#include "ps2/capture_rings.h"
#include "ps2/keyboard_callback.h"
#include "ps2/keyboard_hook_claim.h"

namespace nyq {
namespace {

// Takes `count` entries out of `ring`, pausing while it is empty; the pause counter runs over the
// whole call, so the limit holds however the gaps fall. A close that begins ends the call after the
// pause in progress.
template <typename Ring>
int32_t TakeWithin(Ring& ring, platform::Clock& clock, const ps2::CommandGate& gate, int pauseLimit,
                   uint8_t* buffer, int32_t count) {
    int pauses = 0;
    for (int32_t i = 0; i < count; ++i) {
        while (!ring.Take(&buffer[i])) {
            clock.SleepMs(CNYQPS2::kPauseMs);
            if (++pauses > pauseLimit || gate.Closing()) {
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
    gate.Reopen();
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
    platform::Platform& os = platform::OsPlatform();
    // From inside a command on its own thread the wait would be for itself: the command's end closes.
    if (!gate.BeginClose(os.CurrentThreadId())) {
        return;
    }
    // The commands inside leave at their next port access or pause; none touches the handle after.
    while (!gate.Empty()) {
        os.GetClock().SleepMs(kCloseWaitStepMs);
    }
    hardware->UnhookKeyboard(tvicHandle);
    hardware->CloseTVicHW32(tvicHandle);
    tvicHandle = nullptr;
    ps2::ReleaseKeyboardHook();
}

bool CNYQPS2::BeginCommand() {
    return gate.Enter(platform::OsPlatform().CurrentThreadId());
}

bool CNYQPS2::CloseFromItsOwnCommand() {
    return tvicHandle != nullptr && !gate.BeginClose(platform::OsPlatform().CurrentThreadId());
}

int32_t CNYQPS2::SendBytes(const uint8_t* bytes, int32_t count) {
    if (!Usable()) {
        return -1;
    }
    // Whatever came before belongs to no answer of these bytes.
    ps2::ResetCaptureRings();
    for (int32_t i = 0; i < count; ++i) {
        // A close may have begun while the controller emptied its buffer.
        if (!WaitInputEmpty() || !Usable()) {
            return -1;
        }
        hardware->SetPortByte(tvicHandle, platform::kKeyboardDataPort, bytes[i]);
    }
    return count;
}

bool CNYQPS2::WaitInputEmpty() {
    // Each read of the status port first looks whether a close has begun: then the wait ends at once.
    bool closing = false;
    const auto empty = [this, &closing] {
        closing = !Usable();
        return !closing && (hardware->GetPortByte(tvicHandle, platform::kKeyboardStatusPort) &
                            platform::kInputBufferFull) == 0;
    };
    for (int poll = 0; poll < kInputPollsWithoutPause; ++poll) {
        if (empty()) {
            return true;
        }
        if (closing) {
            return false;
        }
    }
    for (int pause = 0; pause < kInputPauseLimit; ++pause) {
        clock.SleepMs(kPauseMs);
        if (empty()) {
            return true;
        }
        if (closing) {
            return false;
        }
    }
    // The pause that would go past the limit ends the wait, as in the readers.
    clock.SleepMs(kPauseMs);
    return false;
}

int32_t CNYQPS2::ReadScanCodes(uint8_t* buffer, int32_t count) {
    if (!Usable()) {
        return -1;
    }
    return TakeWithin(ps2::scanCodeRing, clock, gate, kScanCodePauseLimit, buffer, count);
}

int32_t CNYQPS2::ReadDigits(uint8_t* buffer, int32_t count) {
    if (!Usable()) {
        return -1;
    }
    return TakeWithin(ps2::digitRing, clock, gate, kDigitPauseLimit, buffer, count);
}

}  // namespace nyq
