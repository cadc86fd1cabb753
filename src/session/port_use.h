// SPDX-License-Identifier: MIT
// The port lock held for the rest of a scope by a call that entered the session. It is never taken on a
// closing session, so that an exchange that keeps coming back for the port cannot hold a close off; and
// it is not taken again by the data-event callback, whose watcher holds it already.
#pragma once

#include <cstdint>

#include "session/nyq_session.h"

namespace nyq {

// For the thread-safety analysis the port lock is held for the object's scope: the code in that scope
// touches what the lock guards only when Usable(), which is when this object took the lock or the
// watcher thread (the caller, inside its data-event callback) holds it already.
class NYQ_SCOPED_CAPABILITY CNYQ::PortUse {
  public:
    PortUse(CNYQ& session, uint32_t timeoutMs, bool insideDataCallback = false)
        NYQ_ACQUIRE(session.portLock) NYQ_NO_THREAD_SAFETY_ANALYSIS
        : session(session),
          held(!insideDataCallback && session.EnterPort(timeoutMs)),
          usable(held || (insideDataCallback && !session.IsClosing())) {}
    PortUse(const PortUse&) = delete;
    PortUse& operator=(const PortUse&) = delete;
    ~PortUse() NYQ_RELEASE() NYQ_NO_THREAD_SAFETY_ANALYSIS {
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
