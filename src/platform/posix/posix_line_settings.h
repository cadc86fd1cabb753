// SPDX-License-Identifier: MIT
// The line settings of a tty, put into force through termios.
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/line_settings.h"

namespace nyq::platform {

// The settings of a tty as they were, rate included, to be put back as they were.
struct SavedLineSettings {
    termios settings{};
    uint32_t baudRate = 0;
};

bool SaveLineSettings(int fd, SavedLineSettings* saved);
// Puts back what SaveLineSettings kept, as far as the device still takes it; errno is left as it was.
void RestoreLineSettings(int fd, const SavedLineSettings& saved);

// Raw mode: no echo, no line editing and no character translation in either direction; the
// receiver is on (CREAD) and the modem lines do not gate it (CLOCAL).
bool MakeRaw(int fd);

// `previous` in raw mode with the character format and flow control of `settings`, and its rate
// when a Bxxx constant names it (true then); false leaves the rate bits for an arbitrary rate.
bool BuildLineSettings(const termios& previous, const LineSettings& settings, termios* wanted);

// Puts the settings into force in raw mode. When the device refuses any part of them, the settings
// that were in force before are put back and the result is false, with the cause in errno (EINVAL for
// settings the driver accepted the call for but did not put into force).
bool PutLineSettingsInForce(int fd, const LineSettings& settings);

}  // namespace nyq::platform
