// SPDX-License-Identifier: MIT
// The frame codec: command frames and answers over RS232 as bytes, written once for the library, the
// reader emulator and the fuzz targets. It depends on nothing but the standard library: bytes go in,
// bytes or a verdict come out. Sending frames and reading answers through a session is the
// command exchange's (command_exchange.h).
//
// A command frame is STX, the command byte, a 16-bit data length (high byte first), the data and an
// LRC over everything before it. An answer is STX, the 16-bit length, the data and the LRC. Buffers
// are std::vector; allocation failures are caught here and reported as results, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The exclusive-or of `length` bytes; 0 for none.
uint8_t Lrc(const uint8_t* data, size_t length);

// True when the LRC over the whole block (LRC included) holds; false for an empty block.
bool HasValidLrc(const uint8_t* block, size_t size);
bool HasValidLrc(const std::vector<uint8_t>& block);

// Resizes `buffer` without throwing; false (the buffer as it was) when no memory could be had.
bool TryResize(std::vector<uint8_t>* buffer, size_t size) noexcept;

// Stores the LRC of all bytes before the last one in the last byte. The frame must not be empty.
void SealFrame(std::vector<uint8_t>* frame);

// Builds STX, command, length high, length low, data, LRC: `length` + 5 bytes. `data` may be null only
// when `length` is 0. False (frame emptied) when `length` exceeds kMaxDataLength or no memory could be
// had.
bool BuildCommandFrame(uint8_t command, const uint8_t* data, size_t length, std::vector<uint8_t>* frame);

// Builds STX, length high, length low, data, LRC: the answer the reader gives with `length` data bytes.
// The same refusals as BuildCommandFrame.
bool BuildAnswerFrame(const uint8_t* data, size_t length, std::vector<uint8_t>* answer);

// The verdict on an answer.
enum class AnswerCheck {
    kAccepted,  // complete, starts with STX, LRC holds
    kShort,     // fewer bytes came than the answer needs
    kBadStart,  // byte 0 is not STX
    kBadLrc,    // the LRC over the whole answer does not hold
    kNoMemory,  // the answer buffer could not be allocated or grown
};

// A whole answer of `size` bytes, as a fixed-size answer is taken: STX, then the LRC. The length
// field is not looked at.
AnswerCheck CheckAnswer(const uint8_t* answer, size_t size);

// The kAnswerHeaderSize bytes that open a variable-size answer: kAccepted, with the whole size the
// length field announces (at most kMaxAnswerSize) in `total`, when they start with STX.
AnswerCheck CheckAnswerHeader(const uint8_t* header, size_t* total);

// The size of the command frame that `bytes` start with (STX first), or 0 while fewer than its
// `available` bytes have come. The LRC is not tested: a damaged frame still has its size.
size_t CommandFrameSize(const uint8_t* bytes, size_t available);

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
