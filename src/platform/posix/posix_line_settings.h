// The line settings of a tty, put into force through termios from a mode-command definition.
#pragma once

#include <termios.h>

#include "platform/line_definition.h"

namespace nyq::platform {

// Raw mode: no echo, no line editing and no character translation in either direction; the
// receiver is on (CREAD) and the modem lines do not gate it (CLOCAL).
bool MakeRaw(int fd);

// `previous` in raw mode with the character format and flow control of `definition`, and its rate
// when a Bxxx constant names it (true then); false leaves the rate bits for an arbitrary rate.
bool BuildLineSettings(const termios& previous, const LineDefinition& definition, termios* wanted);

// Puts the definition into force in raw mode. When the device refuses any part of it, the settings
// that were in force before are put back and the result is false.
bool ApplyLineDefinition(int fd, const LineDefinition& definition);

}  // namespace nyq::platform
