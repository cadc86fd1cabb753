// SPDX-License-Identifier: MIT
// The in-process form of the modem-line supervision: code under test runs on a thread of its own
// that installed the modem-line filter (and so do the threads it starts), while the calling thread
// answers its modem-line ioctls from a ModemLineState. The rest of the test process is not filtered.
#pragma once

#include <functional>
#include <string>

#include "pty/modem_line_state.h"
#include "pty/port_filter.h"
#include "pty/port_supervisor.h"

namespace nyq::testing {

// Runs `body` to its end as described above. False, with the reason, when the filter cannot be
// installed on this machine; `body` has not run then.
bool RunWithModemLines(sim::ModemLineState& lines, const std::function<void()>& body, std::string* whyNot);

// The same with the filter's opens as given and the supervisor set up by `prepare` before `body` runs.
bool RunSupervisedThread(sim::ModemLineState& lines, sim::FilteredOpens opens,
                         const std::function<void(sim::PortSupervisor&)>& prepare,
                         const std::function<void()>& body, std::string* whyNot);

}  // namespace nyq::testing
