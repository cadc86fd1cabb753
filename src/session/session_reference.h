// SPDX-License-Identifier: MIT
// The reference that an export call holds on the session behind a reader handle for as long as it runs,
// so that a close on another thread never frees the session under it. A handle used after its
// NYQClose has returned is still the host's fault: the library keeps no table of handles.
#pragma once

#include "NYQLib.h"
#include "session/nyq_session.h"
#include "session/reader_open.h"

namespace nyq {

class SessionReference {
  public:
    explicit SessionReference(NYQHandle handle) : session(FromHandle(handle)) {
        if (session != nullptr) {
            session->AddReference();
        }
    }
    SessionReference(const SessionReference&) = delete;
    SessionReference& operator=(const SessionReference&) = delete;
    ~SessionReference() { ReleaseSession(session); }

    // Null for a null handle.
    CNYQ* Get() const { return session; }

  private:
    CNYQ* session;
};

}  // namespace nyq
