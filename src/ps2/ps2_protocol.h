// SPDX-License-Identifier: MIT
// The reader's protocol on the keyboard line: the 5-byte command messages, the characters of its
// answers and handshakes, and the sizes of what the commands carry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NYQLib.h"
#include "protocol/command_table.h"

namespace nyq::ps2 {

// A command message: the command's byte, then these four.
constexpr size_t kCommandMessageSize = 5;
constexpr uint8_t kCommandTrailer[kCommandMessageSize - 1] = {0xC1, 0xC2, 0xC3, 0xC4};

// The first byte of each command's message, by command number.
constexpr uint8_t kReadInfoByte = 0xE1;
constexpr uint8_t kWriteConfigByte = 0xE2;
constexpr uint8_t kReadConfigByte = 0xE3;
constexpr uint8_t kDownloadFirmwareByte = 0xE4;
constexpr unsigned int kCommandCount = 4;

constexpr uint8_t CommandByte(unsigned int command) {
    constexpr uint8_t kBytes[kCommandCount] = {kReadInfoByte, kReadConfigByte, kWriteConfigByte,
                                               kDownloadFirmwareByte};
    return kBytes[command];
}
static_assert(CommandByte(NYQ_PS2_READ_INFO) == 0xE1 && CommandByte(NYQ_PS2_READ_CONFIG) == 0xE3 &&
                  CommandByte(NYQ_PS2_WRITE_CONFIG) == 0xE2 && CommandByte(NYQ_PS2_DOWNLOAD_FIRMWARE) == 0xE4,
              "command numbers and message bytes");

// Handshake characters: "1" ready or accepted, "0" refused (a record, or a word to be sent again).
constexpr uint8_t kAnswerYes = '1';
constexpr uint8_t kAnswerNo = '0';

// The information value: "1", "0", then 8 hexadecimal characters for its 4 bytes.
constexpr size_t kInfoValueSize = 4;
constexpr size_t kInfoDigits = 2 * kInfoValueSize;

// The configuration word travels with its LRC as a 129th byte, each byte as two scan codes that carry
// 4 bits each in their low half, the high half first.
constexpr size_t kConfigWordSize = protocol::kConfigWordSize;
constexpr size_t kConfigWordWithLrcSize = kConfigWordSize + 1;
constexpr size_t kConfigWordCodes = 2 * kConfigWordWithLrcSize;

// Where answers are collected: large enough for the longest of them.
constexpr size_t kResponseBufferSize = 512;
static_assert(kConfigWordCodes <= kResponseBufferSize, "the word's codes fit the response buffer");

}  // namespace nyq::ps2
