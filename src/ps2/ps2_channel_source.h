// SPDX-License-Identifier: MIT
// What NYQOpenPS2 opens its channels on: the system's hardware access and clock, unless a simulated
// keyboard controller has been put in place (tests, nyqctl --sim). An internal seam, never exported.
#pragma once

#include <memory>

#include "NYQLib.h"
#include "platform/hardware_access.h"
#include "platform/platform.h"
#include "ps2/nyq_ps2.h"

namespace nyq::ps2 {

// From now on NYQOpenPS2 opens its channels on `hardware`, pausing on `clock` (null: the system's
// clock); both must outlive those channels. A null `hardware` puts the system's back.
void UseHardwareForNewChannels(platform::HardwareAccess* hardware, platform::Clock* clock);

// A new open channel on `hardware`, or null when it cannot be opened (nothing remains then).
CNYQPS2* OpenChannel(std::shared_ptr<platform::HardwareAccess> hardware, platform::Clock& clock);

// NYQOpenPS2's channel, on what UseHardwareForNewChannels chose.
CNYQPS2* OpenChannelForHost();

inline NYQPS2Handle ToHandle(CNYQPS2* channel) {
    return reinterpret_cast<NYQPS2Handle>(channel);
}
inline CNYQPS2* FromHandle(NYQPS2Handle handle) {
    return reinterpret_cast<CNYQPS2*>(handle);
}

}  // namespace nyq::ps2
