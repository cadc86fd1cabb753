// SPDX-License-Identifier: MIT
// Line settings written in the old mode-command syntax ("baud,parity,data,stop" followed by ",p" for
// hardware handshake or ",x" for XON/XOFF), the text from which Win32 builds a device-control block.
#pragma once

#include "platform/line_settings.h"

namespace nyq::platform {

// Size of the buffer a definition is written in, terminator included.
constexpr int kModeDefinitionSize = 120;

// Writes the definition of `settings` ("115200,n,8,1", "9600,e,7,2,x"). False, with `out` holding an
// empty string, when a field has no letter or number in the syntax.
bool FormatModeDefinition(const LineSettings& settings, char (&out)[kModeDefinitionSize]);

}  // namespace nyq::platform
