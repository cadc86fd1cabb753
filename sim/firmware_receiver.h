// SPDX-License-Identifier: MIT
// The reader's side of a firmware download, for the reader emulator to delegate its download mode to:
// it answers the start command, cuts the host's bytes into records (a HEX record by its byte count, a
// binary record by its masked length byte), acknowledges each, and keeps what it received so that tests
// can compare it with the file. Tests script its faults: a start command answered wrongly, a restart
// asked for after a given record, acknowledgements corrupted or dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "download_mode.h"

namespace nyq::sim {

enum class FirmwareFormat { kHex, kBinary };

// How the answer to the start command goes wrong.
enum class StartFault {
    kNone,
    kSilent,    // no answer at all
    kShort,     // the first three bytes only
    kWrongLrc,  // one bit of the LRC flipped
};

// One answer that the receiver sends after a record.
enum class Reply {
    kTaken,        // 90h 00h
    kRestart15,    // 97h 15h: start over from the first record
    kRestart16,    // 97h 16h: the same
    kWrongLrc,     // 90h 00h with a damaged LRC
    kOtherStatus,  // a valid answer whose status acknowledges nothing (6Ah 80h)
    kShort,        // the first three bytes of 90h 00h
};

class FirmwareReceiver final : public DownloadMode {
  public:
    explicit FirmwareReceiver(FirmwareFormat format);
    // A binary receiver that reads length bytes with another mask than the library's.
    FirmwareReceiver(FirmwareFormat format, uint8_t mask);

    // The status of the answer to the start command (90h 00h: accepted) and how that answer goes wrong.
    // The reader enters download mode only for an accepted start answered without a fault.
    void SetStartStatus(uint8_t high, uint8_t low);
    void SetStartFault(StartFault fault);

    // What goes back after the record with `ordinal` in every download (1 for the first record after the
    // start command, counting every record, those sent again after a restart included): the replies
    // one after the other; an empty list drops the acknowledgement. Unscripted records get kTaken.
    void ScriptReplies(size_t ordinal, std::vector<Reply> replies);
    // Shorthand: the record with `ordinal` is answered with a restart.
    void RestartAfter(size_t ordinal, Reply restart = Reply::kRestart15);
    // Leave download mode once this many records have been taken since the last restart (0: never).
    void LeaveAfter(size_t records);
    // HEX only: leave download mode once the end-of-file record ":00000001FF" has been taken.
    void LeaveAtEndOfFileRecord(bool leave);
    // Called with every record as it is cut from the host's bytes, its ordinal (as ScriptReplies counts)
    // and the replies it gets, with the receiver's lock held: it must not call the receiver.
    void OnRecord(std::function<void(const std::vector<uint8_t>& record, size_t ordinal,
                                     const std::vector<Reply>& replies)>
                      observer);

    // What the reader took: the records since the last restart, and their bytes back to back.
    std::vector<std::vector<uint8_t>> Records() const;
    std::vector<uint8_t> Image() const;
    // Records received in the last download, resends included, restarts asked for in it, and start
    // commands received in all.
    size_t RecordsReceived() const;
    int Restarts() const;
    int Starts() const;

    // DownloadMode
    std::vector<uint8_t> OnStart(bool* entered) override;
    std::vector<uint8_t> OnBytes(const uint8_t* data, size_t length, bool* left) override;

  private:
    // The length of the record at the start of `pending`, 0 while it cannot be told yet; drops bytes
    // that cannot open a record.
    size_t NextRecordLengthLocked();
    void ReplyLocked(const std::vector<uint8_t>& record, std::vector<uint8_t>* out, bool* left);

    const FirmwareFormat format;
    const uint8_t mask;
    mutable std::mutex mutex;
    uint8_t startHigh = 0x90;
    uint8_t startLow = 0x00;
    StartFault startFault = StartFault::kNone;
    std::map<size_t, std::vector<Reply>> script;
    size_t leaveAfter = 0;
    bool leaveAtEndOfFile = false;
    std::function<void(const std::vector<uint8_t>&, size_t, const std::vector<Reply>&)> recordObserver;
    std::vector<uint8_t> pending;
    std::vector<std::vector<uint8_t>> records;
    size_t received = 0;
    int restarts = 0;
    int starts = 0;
};

}  // namespace nyq::sim
