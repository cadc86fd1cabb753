// SPDX-License-Identifier: MIT
// A seccomp filter that takes the modem-line ioctls (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) of the
// thread that installs it, and of every thread and process it starts afterwards, out of the kernel
// and hands them to whoever holds the filter's listener (a PortSupervisor). On request it hands over
// every open and openat as well, so that the supervisor can give an open of a COM port's device node
// a pseudo-terminal instead. Everything else runs as before.
#pragma once

#include <cstdint>
#include <string>

namespace nyq::sim {

enum class FilteredOpens { kNone, kAll };

// The calls the filter hands over, told apart by the architecture and number of a notification.
enum class FilteredCall { kIoctl, kOpen, kOpenat, kOther };
FilteredCall ClassifyCall(uint32_t arch, int number);

// Installs the filter on the calling thread alone (other threads of the process stay unfiltered) and
// returns the listener fd. On a kernel without seccomp user notification, or where seccomp is not
// permitted, returns -1 and says why in `whyNot`.
int InstallPortFilter(FilteredOpens opens, std::string* whyNot);

}  // namespace nyq::sim
