// The line settings of a tty, put into force through termios from a mode-command definition.
#pragma once

#include "platform/line_definition.h"

namespace nyq::platform {

// Raw mode: no echo, no line editing and no character translation in either direction; the
// receiver is on (CREAD) and the modem lines do not gate it (CLOCAL).
bool MakeRaw(int fd);

// Puts the definition into force in raw mode. When the device refuses any part of it, the settings
// that were in force before are put back and the result is false.
bool ApplyLineDefinition(int fd, const LineDefinition& definition);

}  // namespace nyq::platform
