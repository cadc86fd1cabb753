// SPDX-License-Identifier: MIT
// The progress of a firmware download as the host's callback sees it: fixed reports while the download
// starts, then a single-precision value that rises from 15 by 83 / N per acknowledged record and is
// reported truncated to whole percent.
#pragma once

#include <cstddef>

#include "NYQLib.h"
#include "protocol/reader_link.h"

namespace nyq::firmware {

// Fixed reports of a download.
constexpr int kProgressStarting = 0;
constexpr int kProgressStartBuilt = 2;
constexpr int kProgressStartSent = 5;
constexpr int kProgressStartAnswered = 10;
constexpr int kProgressStartAnswerValid = 13;
constexpr int kProgressTransferStart = 15;
constexpr int kProgressTransferDone = 98;
constexpr int kProgressFinished = 100;

class DownloadProgress {
  public:
    // A null callback makes every report a no-op. The session is told when its host's callback runs.
    DownloadProgress(protocol::ReaderLink& link, ProgressCallback callback, NYQParam param)
        : link(link), callback(callback), param(param) {}

    void Report(int percent) const {
        if (callback != nullptr) {
            link.ReportProgress(callback, percent, param);
        }
    }

    // Sets the value to 15 and the step to 83 / N for N records; reports nothing.
    void BeginTransfer(size_t recordCount);
    // Back to 15 for a transfer that starts over, and reports it.
    void RestartTransfer();
    // Adds one step and reports the value truncated.
    void RecordAcknowledged();

  private:
    protocol::ReaderLink& link;
    ProgressCallback callback;
    NYQParam param;
    float value = static_cast<float>(kProgressTransferStart);
    float step = 0.0F;
};

}  // namespace nyq::firmware
