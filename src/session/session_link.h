// SPDX-License-Identifier: MIT
// The session's side of the reader link (protocol/reader_link.h): the road by which the command
// exchanges and the firmware downloads reach the port, through the session's port lock, its look-ahead
// byte, its probe gate and its error code. One per session, owned by it. Its one state of its own is
// the thread that runs the host's progress callback of a download (ReportProgress), which any thread may
// ask about (IsInsideProgressCallback): an atomic id, never blocking.
#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/reader_link.h"

namespace nyq {

class CNYQ;

class SessionLink final : public protocol::ReaderLink {
  public:
    explicit SessionLink(CNYQ& session) : session(session) {}
    ~SessionLink() = default;
    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;

    int LockCommand() override;
    void UnlockCommand() override;
    bool IsInsideProgressCallback() override;
    bool IsClosing() override;
    int IsReady() override;
    bool ResetReader() override;

    int GetError() override;
    void SetError(int code) override;
    void SetGeneralErrorIfClear() override;

    int Write(const uint8_t* data, int length) override;
    int Read(uint8_t* buffer, int length) override;
    void DiscardInput() override;
    bool GetTimeouts(protocol::LinkTimeouts* timeouts) override;
    bool SetTimeouts(const protocol::LinkTimeouts& timeouts) override;

    bool HoldPort() override;
    void ReleasePort() override;

    bool PauseProbing(protocol::ProbeResume resume) override;
    void ResumeProbing(protocol::ProbeResume resume, bool wasListening) override;

    void ReportProgress(ProgressCallback callback, int percent, NYQParam param) override;

  private:
    CNYQ& session;
    // The thread inside the host's progress callback (0: none).
    std::atomic<uint64_t> progressThreadId{0};
};

}  // namespace nyq
