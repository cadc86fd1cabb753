// SPDX-License-Identifier: MIT
#include "ps2/command_gate.h"

namespace nyq::ps2 {

bool CommandGate::Enter(uint64_t thread) noexcept {
    commandThread.store(thread);
    return (state.fetch_add(1) & kClosing) == 0;
}

bool CommandGate::Leave() noexcept {
    const uint32_t before = state.fetch_sub(1);
    return (before & kDeferred) != 0 && (before & kCountMask) == 1;
}

bool CommandGate::BeginClose(uint64_t thread) noexcept {
    if (!Empty() && commandThread.load() == thread) {
        state.fetch_or(kClosing | kDeferred);
        return false;
    }
    state.fetch_or(kClosing);
    return true;
}

}  // namespace nyq::ps2
