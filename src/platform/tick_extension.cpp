// SPDX-License-Identifier: MIT
#include "platform/tick_extension.h"

namespace nyq::platform {

uint64_t TickExtension::Extend(uint32_t ticks) noexcept {
    uint64_t before = last.load();
    for (;;) {
        // The first reading is taken as it stands.
        if (before == 0) {
            if (last.compare_exchange_weak(before, ticks)) {
                return ticks;
            }
            continue;
        }
        // The step from the last low half, modulo 2^32: a late reading shows as a step of more than
        // half the range, that is a step back, and changes nothing.
        const auto step = static_cast<uint32_t>(ticks - static_cast<uint32_t>(before));
        if (step >= 0x80000000u) {
            return before;
        }
        const uint64_t now = before + step;
        if (last.compare_exchange_weak(before, now)) {
            return now;
        }
    }
}

}  // namespace nyq::platform
