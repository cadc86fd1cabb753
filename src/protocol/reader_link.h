// SPDX-License-Identifier: MIT
// The reader as the command exchanges (src/protocol/) and the firmware downloads (src/firmware/) reach it:
// the one road of their bytes to the wire, and what they need of the session around it. The session
// implements it (session/session_link.h); nothing here knows the session.
//
// Who calls it: the thread of the host's call that runs the exchange or the download, with the command
// lock held from LockCommand to UnlockCommand (the firmware download and the reset run inside that lock
// too). The transfers take the session's port lock for each use, re-entrantly, so that a download may
// keep it across many uses (HeldPort), and not at all on the watcher thread inside the data-event
// callback, which holds it already. No operation blocks beyond the port's timeouts, except the waits for
// the locks named with them. On a closing session every operation fails at once: the transfers move
// nothing, the lock is not taken.
#pragma once

#include <cstdint>

#include "NYQLib.h"

namespace nyq::protocol {

// The port's four timeouts in the order of CComSession::SetTimeouts, in milliseconds.
struct LinkTimeouts {
    int sendTimeout = 0;
    int sendTotalTimeout = 0;
    int receiveTimeout = 0;
    int receiveTotalTimeout = 0;
};

// How the watcher's probing comes back at the end of a pause.
enum class ProbeResume {
    // As the exchange's last read would have made it: probing on while a callback is registered (outside
    // the data-event callback, whose reads leave it alone).
    kAsAfterARead,
    // As it was when the pause began (a firmware download's rule).
    kAsItWas,
};

class ReaderLink {
  public:
    ReaderLink() = default;
    ReaderLink(const ReaderLink&) = delete;
    ReaderLink& operator=(const ReaderLink&) = delete;

    // The session's command lock, waited for without a time limit (only if it is free inside the
    // data-event callback); 1 once held, 0 when not (a closing session).
    virtual int LockCommand() = 0;
    virtual void UnlockCommand() = 0;
    // True inside the host's progress callback of a download on this thread, where no exchange may start.
    virtual bool IsInsideProgressCallback() = 0;
    // True once the host's close of the session has begun.
    virtual bool IsClosing() = 0;
    // The normal readiness test: the port lock waited for up to 10 s; 1 if the reader is ready.
    virtual int IsReady() = 0;
    // The reset of the reader by RTS: 50 ms low, 1500 ms after raising it; no lock.
    virtual bool ResetReader() = 0;

    virtual int GetError() = 0;
    virtual void SetError(int code) = 0;
    // Records NYQ_ERR_GENERAL unless an earlier failure left a more precise code.
    virtual void SetGeneralErrorIfClear() = 0;

    // Transfers, under the port lock (waited for without a time limit) and within the port's timeouts;
    // they return the bytes moved and record nothing. A write drops a pending look-ahead byte of the
    // watcher; a read delivers it first.
    virtual int Write(const uint8_t* data, int length) = 0;
    virtual int Read(uint8_t* buffer, int length) = 0;
    // Discards pending input of the port, without a lock (as the session's own write does).
    virtual void DiscardInput() = 0;
    virtual bool GetTimeouts(LinkTimeouts* timeouts) = 0;
    virtual bool SetTimeouts(const LinkTimeouts& timeouts) = 0;

    // Keeps the port lock across the transfers between the two (without a time limit); false when it
    // cannot be taken (a closing session).
    virtual bool HoldPort() = 0;
    virtual void ReleasePort() = 0;

    // The watcher does not probe between the two, whatever `listening` says; pauses nest. The pause
    // gives what the resume needs to put the probing back as `resume` says.
    virtual bool PauseProbing(ProbeResume resume) = 0;
    virtual void ResumeProbing(ProbeResume resume, bool wasListening) = 0;

    // Calls the host's progress callback on this thread, with the session told that it runs inside it;
    // nothing once the session is closing.
    virtual void ReportProgress(ProgressCallback callback, int percent, NYQParam param) = 0;

  protected:
    ~ReaderLink() = default;
};

// A pause of the watcher's probing for the rest of a scope.
class ScopedProbePause {
  public:
    ScopedProbePause(ReaderLink& link, ProbeResume resume)
        : link(link), resume(resume), wasListening(link.PauseProbing(resume)) {}
    ScopedProbePause(const ScopedProbePause&) = delete;
    ScopedProbePause& operator=(const ScopedProbePause&) = delete;
    ~ScopedProbePause() { link.ResumeProbing(resume, wasListening); }

  private:
    ReaderLink& link;
    ProbeResume resume;
    bool wasListening;
};

}  // namespace nyq::protocol
