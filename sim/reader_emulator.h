// SPDX-License-Identifier: MIT
// A model of the card reader on the far side of a simulated serial line. It takes the host's bytes as
// a stream, cuts them into command frames, and answers every command of the reader's command table
// with an answer of the right length and layout; it keeps a configuration word that the host can read
// and write, drives CTS, and hands the firmware download to an optional DownloadMode.
//
// Tests and tools tell it what to answer (the data of each command's answer) and how to misbehave
// (for the next answers or for all of them), and read back the commands it received.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "download_mode.h"
#include "protocol/command_table.h"
#include "reader_side.h"
#include "sim_serial_line.h"

namespace nyq::sim {

// Ways in which an answer can go wrong on its way to the host.
enum class Fault {
    kNone,
    kWrongStart,        // byte 0 is 03h instead of STX; the LRC is made to hold all the same
    kWrongLrc,          // one bit of the LRC is flipped
    kShort,             // only the first `bytes` bytes are sent (0: all but the last)
    kSilent,            // nothing is sent
    kLate,              // the whole answer is sent `delayUs` after the command arrived
    kSplit,             // `bytes` bytes (0: half) at once, the rest `delayUs` later (0: kDefaultSplitGapUs)
    kWrongLengthField,  // the length field says one byte more than the answer carries; the LRC holds
};

struct Misbehaviour {
    Fault fault = Fault::kNone;
    size_t bytes = 0;
    uint64_t delayUs = 0;
};

// One command frame as the emulator cut it from the host's bytes.
struct ReceivedCommand {
    uint8_t command = 0;
    std::vector<uint8_t> data;
    bool lrcValid = false;
};

// Status values of the emulator's own status answers (two data bytes of a 6-byte answer).
constexpr uint8_t kStatusWrongLengthHigh = 0x67;  // a configuration word that is not 128 bytes
constexpr uint8_t kStatusWrongLengthLow = 0x00;
constexpr uint8_t kStatusUnknownHigh = 0x6D;  // a command byte the reader does not know
constexpr uint8_t kStatusUnknownLow = 0x00;
constexpr uint8_t kStatusNoDownloadHigh = 0x97;  // a download start with no firmware receiver
constexpr uint8_t kStatusNoDownloadLow = 0x15;

class ReaderEmulator final : public ReaderSide {
  public:
    using ConfigWordBytes = std::array<uint8_t, protocol::kConfigWordSize>;

    // A gap longer than the line's 500 ms interval timeout, so that a split answer is read in two pieces.
    static constexpr uint64_t kDefaultSplitGapUs = 1000000;

    // The line must outlive the emulator. Nothing happens on the line until Attach.
    explicit ReaderEmulator(SimSerialLine& line);
    ReaderEmulator(const ReaderEmulator&) = delete;
    ReaderEmulator& operator=(const ReaderEmulator&) = delete;
    ~ReaderEmulator() override;

    // Takes the reader's side of the line and drives CTS: on while the reader is ready and the host
    // holds RTS high (RTS low holds the reader in reset). Detach lets go of the line and drops CTS.
    void Attach();
    void Detach();
    // A reader that is not ready keeps CTS low, whatever RTS does; it still answers commands.
    void SetReady(bool ready);

    // Not owned; null: download starts are refused with the status 97h 15h. The mode is called with
    // the emulator's lock held and must not call the emulator back.
    void SetDownloadMode(DownloadMode* mode);
    bool InDownloadMode() const;

    ConfigWordBytes ConfigWord() const;
    void SetConfigWord(const ConfigWordBytes& word);

    // The next `answers` answers, or every answer from now on, go wrong as `how` says. BehaveNormally
    // ends both. The next-answers setting wins while it lasts. Answers of a DownloadMode are sent as
    // the mode gives them.
    void MisbehaveNext(const Misbehaviour& how, int answers = 1);
    void MisbehaveAlways(const Misbehaviour& how);
    void BehaveNormally();

    // The data field of the answer to `commandByte` from now on, framed with STX, length and LRC as
    // given (a fixed answer with data of the wrong size is sent that way). ClearAnswerData goes back to
    // the defaults: a status of 90h 00h for 6-byte answers, bytes counting up from the command byte for
    // other fixed answers, and for variable answers the request's data, or four bytes counting up from
    // the command byte when the request had none.
    void SetAnswerData(uint8_t commandByte, std::vector<uint8_t> data);
    void ClearAnswerData();

    std::vector<ReceivedCommand> Received() const;
    void ClearReceived();
    // Called with every command frame as it is cut from the host's bytes (before it is answered), on
    // the thread that delivered the bytes and with the emulator's lock held: it must not call the
    // emulator. Null: none.
    void OnCommand(std::function<void(const ReceivedCommand&)> observer);
    // The bytes of the last answer as they went out (after any misbehaviour), or empty.
    std::vector<uint8_t> LastAnswer() const;
    // Times the host pulled RTS low while the emulator was attached.
    int ResetCount() const;

    // ReaderSide
    void OnHostBytes(SimSerialLine& line, const uint8_t* data, size_t length, uint64_t arrivalUs) override;
    void OnHostLines(SimSerialLine& line, bool rts, bool dtr, uint64_t atUs) override;

  private:
    void UpdateCtsLocked();
    // Cuts complete frames from `pending` and answers each; hands everything to the download mode once
    // it runs.
    void ProcessPendingLocked(uint64_t arrivalUs);
    void AnswerLocked(const ReceivedCommand& command, uint64_t arrivalUs);
    std::vector<uint8_t> AnswerDataLocked(const ReceivedCommand& command, size_t fixedLength) const;
    void StartDownloadLocked(uint64_t arrivalUs);
    void DeliverLocked(std::vector<uint8_t> answer, uint64_t arrivalUs);
    Misbehaviour TakeMisbehaviourLocked();

    SimSerialLine& line;
    mutable std::mutex mutex;
    bool attached = false;
    bool ready = true;
    bool rtsHigh = false;
    int resetCount = 0;
    DownloadMode* downloadMode = nullptr;
    bool downloading = false;
    ConfigWordBytes configWord{};
    Misbehaviour nextFault;
    int nextFaultCount = 0;
    Misbehaviour alwaysFault;
    std::map<uint8_t, std::vector<uint8_t>> answerData;
    std::vector<uint8_t> pending;
    std::vector<ReceivedCommand> received;
    std::function<void(const ReceivedCommand&)> commandObserver;
    std::vector<uint8_t> lastAnswer;
};

}  // namespace nyq::sim
