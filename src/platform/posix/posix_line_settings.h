// SPDX-License-Identifier: MIT
// The line settings of a tty, put into force through termios.
#pragma once

#include <termios.h>

#include "platform/line_settings.h"

namespace nyq::platform {

// Raw mode: no echo, no line editing and no character translation in either direction; the
// receiver is on (CREAD) and the modem lines do not gate it (CLOCAL).
bool MakeRaw(int fd);

// `previous` in raw mode with the character format and flow control of `settings`, and its rate
// when a Bxxx constant names it (true then); false leaves the rate bits for an arbitrary rate.
bool BuildLineSettings(const termios& previous, const LineSettings& settings, termios* wanted);

// Puts the settings into force in raw mode. When the device refuses any part of them, the settings
// that were in force before are put back and the result is false.
bool PutLineSettingsInForce(int fd, const LineSettings& settings);

}  // namespace nyq::platform
