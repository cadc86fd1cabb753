// SPDX-License-Identifier: MIT
#include "firmware/firmware_download.h"

#include <cstdint>
#include <vector>

#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::firmware {
namespace {

// Answers to the start command and acknowledgements of records are all status answers.
constexpr int kStatusAnswerLength = static_cast<int>(protocol::kStatusAnswerSize);
constexpr size_t kStatusHighOffset = protocol::kAnswerDataOffset;
constexpr size_t kStatusLowOffset = protocol::kAnswerDataOffset + 1;

}  // namespace

FirmwareDownload::FirmwareDownload(DownloadPort& port, const FirmwareRequest& request)
    : port(port), progress(port, request.progressCallback, request.progressParam) {}

FirmwareDownload::~FirmwareDownload() {
    if (!ended) {
        End(false);
    }
}

bool FirmwareDownload::Fail() {
    return End(false);
}

bool FirmwareDownload::Transfer(RecordSource& source, size_t recordCount) {
    if (!Start()) {
        return End(false);
    }
    if (!SendRecords(source, recordCount)) {
        return End(false);
    }
    progress.Report(kProgressTransferDone);
    source.Finish();
    progress.Report(kProgressFinished);
    return End(true);
}

bool FirmwareDownload::Start() {
    port.PauseProbing();
    progress.Report(kProgressStarting);
    std::vector<uint8_t> start;
    if (!protocol::BuildCommandFrame(protocol::kDownloadStartCommand, nullptr, 0, &start)) {
        return false;
    }
    progress.Report(kProgressStartBuilt);
    if (!port.TakePort()) {
        return false;
    }
    port.DiscardInput();
    const int startLength = static_cast<int>(start.size());
    if (port.Write(start.data(), startLength) < startLength) {
        port.SetError(NYQ_ERR_REFUSED);
        return false;
    }
    progress.Report(kProgressStartSent);
    uint8_t answer[kStatusAnswerLength] = {};
    if (port.Read(answer, kStatusAnswerLength) < kStatusAnswerLength) {
        port.SetError(NYQ_ERR_REFUSED);
        return false;
    }
    progress.Report(kProgressStartAnswered);
    // Only the LRC and the status count here: the answer's first byte and length are not looked at.
    if (!protocol::HasValidLrc(answer, protocol::kStatusAnswerSize)) {
        port.SetError(NYQ_ERR_BAD_RESPONSE);
        return false;
    }
    progress.Report(kProgressStartAnswerValid);
    if (!protocol::IsStatusAccepted(answer[kStatusHighOffset], answer[kStatusLowOffset])) {
        port.SetError(NYQ_ERR_REFUSED);
        return false;
    }
    progress.Report(kProgressTransferStart);
    return true;
}

bool FirmwareDownload::SendRecords(RecordSource& source, size_t recordCount) {
    progress.BeginTransfer(recordCount);
    // Records sent under timeouts that did not take could not be told from unanswered ones.
    if (!port.SetTimeouts(kRecordSendTimeout, kRecordSendTotalTimeout, kRecordReceiveTimeout,
                          kRecordReceiveTotalTimeout)) {
        return false;
    }
    int restarts = 0;
    size_t sentSinceStart = 0;
    for (;;) {
        const uint8_t* record = nullptr;
        size_t length = 0;
        const NextRecord next = source.Next(&record, &length);
        if (next == NextRecord::kEnd) {
            // A file that lost records since its test would otherwise pass for a complete download.
            return sentSinceStart == recordCount;
        }
        if (next == NextRecord::kError || sentSinceStart == recordCount) {
            return false;
        }
        if (port.Closing()) {
            return false;
        }
        port.DiscardInput();
        const int recordLength = static_cast<int>(length);
        if (port.Write(record, recordLength) < recordLength) {
            return false;
        }
        const Acknowledgement acknowledgement = AwaitAcknowledgement();
        if (acknowledgement == Acknowledgement::kNone) {
            port.SetError(NYQ_ERR_BAD_RESPONSE);
            return false;
        }
        if (acknowledgement == Acknowledgement::kRestart) {
            if (++restarts > kMaxRestarts) {
                port.SetError(NYQ_ERR_BAD_RESPONSE);
                return false;
            }
            if (!source.Rewind()) {
                return false;
            }
            sentSinceStart = 0;
            progress.RestartTransfer();
            continue;
        }
        ++sentSinceStart;
        progress.RecordAcknowledged();
    }
}

FirmwareDownload::Acknowledgement FirmwareDownload::AwaitAcknowledgement() {
    uint8_t answer[kStatusAnswerLength] = {};
    for (int attempt = 0; attempt < kAcknowledgementAttempts; ++attempt) {
        // Each read is judged afresh: all six bytes, a valid LRC, and a status that acknowledges.
        if (port.Read(answer, kStatusAnswerLength) != kStatusAnswerLength ||
            !protocol::HasValidLrc(answer, protocol::kStatusAnswerSize)) {
            continue;
        }
        const uint8_t high = answer[kStatusHighOffset];
        const uint8_t low = answer[kStatusLowOffset];
        if (protocol::IsStatusAccepted(high, low)) {
            return Acknowledgement::kTaken;
        }
        if (protocol::IsStatusRestart(high, low)) {
            return Acknowledgement::kRestart;
        }
    }
    return Acknowledgement::kNone;
}

bool FirmwareDownload::End(bool succeeded) {
    ended = true;
    const bool restored = port.PutTimeoutsBack();
    // A port left with the records' timeouts would answer the host's next calls on terms it never set:
    // the download has not ended well.
    succeeded = succeeded && restored;
    // The host's close cut the download short, wherever that showed (a refused start, a missing
    // acknowledgement): the code says so rather than blame the reader. Nothing the download did after
    // the close began counts as a success.
    if (port.Closing()) {
        succeeded = false;
        port.SetError(kClosedDownloadError);
    }
    if (!succeeded) {
        port.SetGeneralErrorIfClear();
    }
    port.ReleasePort();
    port.RestoreProbing();
    return succeeded;
}

}  // namespace nyq::firmware
