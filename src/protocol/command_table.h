// SPDX-License-Identifier: MIT
// The reader's numbered commands as NYQControl builds them: for each code, the command byte, the kind
// of request data and its rule, and the answer that comes back. The reader emulator answers from the
// same table, so that the library and its simulated reader cannot disagree on a length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyq::protocol {

enum class RequestKind {
    kNone,      // a 5-byte frame with an empty data field
    kOneByte,   // a 6-byte frame carrying input[0], which must lie in 0..maxByte
    kBlock,     // input holds a 16-bit length n (high byte first) and n bytes; an n + 5 byte frame
    kFirmware,  // no frame: input is a FirmwareRequest for the firmware download
    kReset,     // no frame: the reader is reset through RTS
    kRefused,   // no such command: NYQ_ERR_BAD_COMMAND
};

// Answer length of commands whose answer carries its own length field.
constexpr size_t kVariableAnswer = 0;

struct CommandEntry {
    uint8_t commandByte;
    RequestKind request;
    uint8_t maxByte;      // kOneByte: the highest value input[0] may take
    size_t answerLength;  // whole answer in bytes, or kVariableAnswer
    int readAttempts;     // reads allowed for the answer (its header, for variable answers)
};

// Codes 0 to 27 have rows; every code above is refused like 25 and 26.
constexpr uint32_t kCommandCodeCount = 28;
constexpr uint32_t kFirmwareDownloadCode = 17;
constexpr uint32_t kResetCode = 27;

// The row of a command code; the refused row for codes without a command.
const CommandEntry& LookUpCommand(uint32_t code);

// The row whose command byte is `commandByte`, or null when no code of NYQControl sends it.
const CommandEntry* FindByCommandByte(uint8_t commandByte);

// Command bytes that exchanges outside NYQControl send.
constexpr uint8_t kDownloadStartCommand = 0x09;
constexpr uint8_t kReadConfigWordCommand = 0x11;
constexpr uint8_t kWriteConfigWordCommand = 0x12;

constexpr size_t kConfigWordSize = 128;

}  // namespace nyq::protocol
