// SPDX-License-Identifier: MIT
// A model of the card reader in the PS/2 keyboard line, behind the simulated keyboard controller. It
// takes the bytes that the controller passes on, recognises the four command messages, and answers the
// way a keyboard types: characters as the make and break codes of set 1 (with the controller's FEh and
// FFh mixed in), the configuration word as 258 codes that carry 4 bits each. It keeps the word and the
// firmware records that it received, so that tests compare them byte for byte.
//
// Everything here runs on the thread that writes to the controller; the controller delivers the answer
// codes from a thread of its own. Not thread-safe by itself: the controller serialises its use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ps2/ps2_protocol.h"

namespace nyq::sim {

// Where the reader's answer codes go: each `afterMs` after the one before it.
class Ps2AnswerSink {
  public:
    virtual ~Ps2AnswerSink() = default;
    virtual void Emit(uint8_t code, uint32_t afterMs) = 0;
};

// How the reader answers. The defaults make a reader that answers at once and takes everything.
struct Ps2ReaderBehaviour {
    static constexpr int kForever = -1;

    std::array<uint8_t, ps2::kInfoValueSize> infoValue{0x01, 0x23, 0xAB, 0xCD};
    // The two characters before the information value ("10" from a reader that agrees).
    std::string infoPrefix = "10";
    // The first answer to E2h and E4h: "1" is ready, anything else a refusal.
    uint8_t readyAnswer = ps2::kAnswerYes;
    // The answer to a written configuration word: "1" done, "0" send it again, any other character;
    // 0 for none.
    uint8_t wordAnswer = ps2::kAnswerYes;
    // "0" answers before each record is taken (kForever: never taken).
    int refusalsPerRecord = 0;
    // The answer that takes a record: "1", or a wrong character.
    uint8_t recordAnswer = ps2::kAnswerYes;
    // Codes of an answer come this far apart (the first one too, counted from the command). A keyboard
    // line carries about one code a millisecond, so the 258 codes of the word never fill the ring
    // between two of the host's pauses.
    uint32_t gapMs = 1;
    // Make codes, FEh and FFh among the characters, FEh and FFh among the word's codes.
    bool noise = true;
    // No answer at all to any command.
    bool silent = false;
    // The word is sent with a wrong LRC.
    bool breakWordLrc = false;
    // Only the first this many codes of the word are sent (258: all).
    size_t wordCodesSent = ps2::kConfigWordCodes;
    // When not empty: the codes sent for E3h instead of those of the word.
    std::vector<uint8_t> wordCodes;
};

class SimPs2Reader {
  public:
    explicit SimPs2Reader(Ps2AnswerSink& sink);

    Ps2ReaderBehaviour behaviour;

    // One byte from the controller's data port.
    void Receive(uint8_t byte);

    // The word that the reader sends on E3h and that an accepted E2h replaces.
    std::array<uint8_t, ps2::kConfigWordSize> configWord{};
    // Every 129-byte word transfer received after E2h, as received.
    const std::vector<std::vector<uint8_t>>& WordTransfers() const { return wordTransfers; }
    // Every record received after E4h, in order, refused ones included; and those taken.
    const std::vector<std::vector<uint8_t>>& RecordsReceived() const { return recordsReceived; }
    const std::vector<std::vector<uint8_t>>& RecordsTaken() const { return recordsTaken; }
    // The image that the taken records make up.
    std::vector<uint8_t> ImageTaken() const;
    // Command bytes (E1h to E4h) of the messages recognised so far.
    const std::vector<uint8_t>& Commands() const { return commands; }

  private:
    enum class State { kCommand, kWord, kSecondWord, kRecords };

    void OnCommand(uint8_t command);
    void OnWordComplete();
    void OnRecordByte(uint8_t byte);
    void Type(const std::string& characters);
    void TypeCharacter(uint8_t character);
    void SendWord();
    void Emit(uint8_t code);

    Ps2AnswerSink& sink;
    State state = State::kCommand;
    std::vector<uint8_t> pending;
    std::vector<std::vector<uint8_t>> wordTransfers;
    std::vector<std::vector<uint8_t>> recordsReceived;
    std::vector<std::vector<uint8_t>> recordsTaken;
    std::vector<uint8_t> commands;
    int refusalsOfRecord = 0;
    size_t codesOfAnswer = 0;
};

// The set-1 break code of a hexadecimal character, and a break code that is no digit for any other.
uint8_t BreakCodeOf(uint8_t character);

}  // namespace nyq::sim
