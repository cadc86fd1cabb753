// A seccomp filter that takes the modem-line ioctls (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) of the
// thread that installs it, and of every thread and process it starts afterwards, out of the kernel
// and hands them to whoever holds the filter's listener. Everything else runs as before.
#pragma once

#include <string>

namespace nyq::testing {

// Installs the filter on the calling thread alone (other threads of the process stay unfiltered) and
// returns the listener fd. On a kernel without seccomp user notification, or where seccomp is not
// permitted, returns -1 and says why in `whyNot`.
int InstallModemLineFilter(std::string* whyNot);

}  // namespace nyq::testing
