// SPDX-License-Identifier: MIT
// The port lock held for the rest of a scope by a call that entered the session. It is never taken on a
// closing session, so that an exchange that keeps coming back for the port cannot hold a close off; and
// it is not taken again by the data-event callback, whose watcher holds it already.
#pragma once

#include <cstdint>

#include "session/nyq_session.h"

namespace nyq {

class CNYQ::PortUse {
  public:
    PortUse(CNYQ& session, uint32_t timeoutMs, bool insideDataCallback = false)
        : session(session),
          held(!insideDataCallback && session.EnterPort(timeoutMs)),
          usable(held || (insideDataCallback && !session.IsClosing())) {}
    PortUse(const PortUse&) = delete;
    PortUse& operator=(const PortUse&) = delete;
    ~PortUse() {
        if (held) {
            session.LeavePort();
        }
    }
    bool Usable() const { return usable; }

  private:
    CNYQ& session;
    bool held;
    bool usable;
};

}  // namespace nyq
