// SPDX-License-Identifier: MIT
// A session's lifetime: who may still use the session object, and whether its close has begun.
//
// References: every thread inside the session holds one for as long as it is inside (each export call,
// through SessionReference, and the watcher thread from its start to its end); the session starts with
// one more, the host's, which the close gives up. Whoever drops the last one destroys the session object
// (ReleaseSession) and with it the locks. The port is not tied to the references: the thread that runs
// NYQClose closes it before NYQClose returns (CNYQ::Close), whatever threads are still inside; those find
// it closed.
//
// Closing: set once, by the first NYQClose, before anything else of the close happens; from then on
// every call of the session fails at once and no callback of the host starts. Any thread may ask; the
// operations are single atomic steps and never block.
#pragma once

#include <atomic>

namespace nyq {

class SessionLifetime {
  public:
    SessionLifetime() = default;
    SessionLifetime(const SessionLifetime&) = delete;
    SessionLifetime& operator=(const SessionLifetime&) = delete;

    void AddReference() { references.fetch_add(1); }
    // True when that was the last reference: the caller then destroys the session.
    bool DropReference() { return references.fetch_sub(1) == 1; }

    // Marks the session closing and gives up the host's reference; false when a close has begun already.
    // The caller holds a reference of its own, so this is never the last.
    bool BeginClose() {
        if (closing.exchange(true)) {
            return false;
        }
        (void)DropReference();
        return true;
    }
    bool IsClosing() const { return closing.load(); }

  private:
    std::atomic<int> references{1};
    std::atomic<bool> closing{false};
};

}  // namespace nyq
