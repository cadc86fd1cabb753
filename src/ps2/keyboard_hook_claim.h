// SPDX-License-Identifier: MIT
// Which channel of the process has its keyboard hook installed. Every channel would hook the same
// callback into the same process-wide rings, and a hardware-access library that calls every hook would
// then file each code twice, so only one channel at a time may be open.
#pragma once

namespace nyq::ps2 {

// True when the caller now holds the hook; false when another channel does.
bool ClaimKeyboardHook() noexcept;
void ReleaseKeyboardHook() noexcept;

}  // namespace nyq::ps2
