// SPDX-License-Identifier: MIT
// The characters that the reader types on the keyboard line: the break codes of scan code set 1 for the
// keys 0 to 9 and A to F.
#pragma once

#include <cstdint>

namespace nyq::ps2 {

// What ScanCodeToHexDigit gives for every code that is no such break code.
constexpr uint8_t kNoDigit = 0xFF;

// The character ("0" to "9", "A" to "F") of a break code, or kNoDigit.
uint8_t ScanCodeToHexDigit(uint8_t code) noexcept;

}  // namespace nyq::ps2
