// SPDX-License-Identifier: MIT
#include "ps2/keyboard_hook_claim.h"

#include <atomic>

namespace nyq::ps2 {
namespace {

std::atomic<bool> hookClaimed{false};

}  // namespace

bool ClaimKeyboardHook() noexcept {
    return !hookClaimed.exchange(true);
}

void ReleaseKeyboardHook() noexcept {
    hookClaimed.store(false);
}

}  // namespace nyq::ps2
