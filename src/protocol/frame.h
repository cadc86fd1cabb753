// Command frames and answers over RS232, written once for every exchange with the reader: the
// commands of NYQControl, the configuration word and the firmware downloads.
//
// A command frame is STX, the command byte, a 16-bit data length (high byte first), the data and an
// LRC over everything before it. An answer is STX, the 16-bit length, the data and the LRC. Buffers
// are std::vector; allocation failures are caught here and reported as results, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "session/nyq_session.h"

namespace nyq::protocol {

constexpr uint8_t kStx = 0x02;

constexpr size_t kCommandHeaderSize = 4;  // STX, command byte, length high, length low
constexpr size_t kAnswerHeaderSize = 3;   // STX, length high, length low
constexpr size_t kLrcSize = 1;
constexpr size_t kMaxDataLength = 0xFFFF;
constexpr size_t kMaxCommandFrameSize = kCommandHeaderSize + kMaxDataLength + kLrcSize;  // 65 540
constexpr size_t kMaxAnswerSize = kAnswerHeaderSize + kMaxDataLength + kLrcSize;         // 65 539
constexpr size_t kStatusAnswerSize = 6;
constexpr size_t kAnswerDataOffset = kAnswerHeaderSize;

// The 16-bit length at `field`, high byte first, as frames and answers carry it.
constexpr size_t LengthField(const uint8_t* field) {
    return (static_cast<size_t>(field[0]) << 8) | field[1];
}

// Resizes `buffer` without throwing; false (the buffer as it was) when no memory could be had.
bool TryResize(std::vector<uint8_t>* buffer, size_t size) noexcept;

// Stores the LRC of all bytes before the last one in the last byte. The frame must not be empty.
void SealFrame(std::vector<uint8_t>* frame);

// Builds STX, command, length high, length low, data, LRC: `length` + 5 bytes. `data` may be null only
// when `length` is 0. False (frame emptied) when `length` exceeds kMaxDataLength or no memory could be
// had; nothing is recorded in any session.
bool BuildCommandFrame(uint8_t command, const uint8_t* data, size_t length, std::vector<uint8_t>* frame);

// Writes the whole frame with one session write: true only when every byte went out. A write that
// moved nothing has recorded NYQ_ERR_WRITE in the session; a partial write records nothing.
bool SendFrame(CNYQ& session, const std::vector<uint8_t>& frame);

// Up to `attempts` session reads of `size` bytes, each into the start of `buffer`: true at the first
// read that delivers exactly `size` bytes. Every read that delivered nothing has recorded
// NYQ_ERR_READ in the session; short reads record nothing.
bool ReadExactly(CNYQ& session, uint8_t* buffer, size_t size, int attempts);

// The outcome of reading an answer. Nothing is recorded by the readers below beyond what the session's
// own read records; callers turn the outcome into a code with RecordAnswerFailure.
enum class AnswerCheck {
    kAccepted,  // complete, starts with STX, LRC holds
    kShort,     // a read fell short (the last attempt, or the rest of a variable answer)
    kBadStart,  // byte 0 is not STX
    kBadLrc,    // the LRC over the whole answer does not hold
    kNoMemory,  // the answer buffer could not be allocated or grown
};

// A fixed-size answer: the caller knows its whole size. Allocates `size` bytes in `answer`, reads them
// in up to `attempts` reads, then tests STX and the LRC. The length field is not looked at.
AnswerCheck ReadFixedAnswer(CNYQ& session, size_t size, int attempts, std::vector<uint8_t>* answer);

// A variable-size answer: the 3-byte header in up to `headerAttempts` reads, STX tested before anything
// more is read, the buffer grown to the length the header gives (at most kMaxAnswerSize), the rest in
// one read, then the LRC over the whole answer.
AnswerCheck ReadVariableAnswer(CNYQ& session, int headerAttempts, std::vector<uint8_t>* answer);

// Records the code that a refused answer stands for: NYQ_ERR_BAD_RESPONSE for a bad start or LRC,
// NYQ_ERR_NO_MEMORY for no memory. A short answer records nothing here: the session's read has
// recorded NYQ_ERR_READ if a read brought nothing, and the caller's failure exit fills in the rest.
void RecordAnswerFailure(CNYQ& session, AnswerCheck check);

// True when the LRC over the whole block (LRC included) holds.
bool HasValidLrc(const std::vector<uint8_t>& block);

// Status answers: the two data bytes of a 6-byte answer.
constexpr uint8_t kStatusAcceptedHigh = 0x90;
constexpr uint8_t kStatusAcceptedLow = 0x00;
constexpr uint8_t kStatusRestartHigh = 0x97;
constexpr uint8_t kStatusRestartLowA = 0x15;
constexpr uint8_t kStatusRestartLowB = 0x16;

// 90h 00h: accepted (a download start) or acknowledged (a firmware record).
bool IsStatusAccepted(uint8_t high, uint8_t low);
// 97h 15h or 97h 16h: a download starts over from its first record (refuses a download start).
bool IsStatusRestart(uint8_t high, uint8_t low);

}  // namespace nyq::protocol
