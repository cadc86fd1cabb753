// SPDX-License-Identifier: MIT
#include "protocol/command_table.h"

#include <array>

namespace nyq::protocol {
namespace {

constexpr CommandEntry None(uint8_t commandByte, size_t answerLength) {
    return CommandEntry{commandByte, RequestKind::kNone, 0, answerLength, 1};
}
constexpr CommandEntry OneByte(uint8_t commandByte, uint8_t maxByte) {
    return CommandEntry{commandByte, RequestKind::kOneByte, maxByte, 6, 1};
}
constexpr CommandEntry Block(uint8_t commandByte, int readAttempts = 1) {
    return CommandEntry{commandByte, RequestKind::kBlock, 0, kVariableAnswer, readAttempts};
}
constexpr CommandEntry Special(RequestKind kind) {
    return CommandEntry{0, kind, 0, 0, 0};
}

constexpr std::array<CommandEntry, kCommandCodeCount> kCommands = {{
    None(0x01, 8),                    // 0
    None(0x02, 7),                    // 1
    None(0x03, 7),                    // 2
    None(0x0D, 5),                    // 3
    OneByte(0x04, 1),                 // 4
    None(0x05, 6),                    // 5
    OneByte(0x06, 3),                 // 6
    None(0x10, kVariableAnswer),      // 7
    None(0x20, 6),                    // 8
    None(0x30, kVariableAnswer),      // 9
    OneByte(0x40, 1),                 // 10
    None(0x50, kVariableAnswer),      // 11
    Block(0x60),                      // 12
    OneByte(0x0B, 1),                 // 13
    Block(0x07, 8),                   // 14: the reader may take a while to start answering
    None(0x08, kVariableAnswer),      // 15
    Block(0x0E),                      // 16
    Special(RequestKind::kFirmware),  // 17
    None(0x0C, 6),                    // 18
    None(0x80, 6),                    // 19
    None(0x70, 6),                    // 20
    OneByte(0x0F, 1),                 // 21
    OneByte(0x13, 0xFF),              // 22
    Block(0x90),                      // 23
    Block(0x91),                      // 24
    Special(RequestKind::kRefused),   // 25
    Special(RequestKind::kRefused),   // 26
    Special(RequestKind::kReset),     // 27
}};

constexpr CommandEntry kRefusedCommand = Special(RequestKind::kRefused);

bool SendsFrame(const CommandEntry& entry) {
    return entry.request == RequestKind::kNone || entry.request == RequestKind::kOneByte ||
           entry.request == RequestKind::kBlock;
}

}  // namespace

const CommandEntry& LookUpCommand(uint32_t code) {
    return code < kCommandCodeCount ? kCommands[code] : kRefusedCommand;
}

const CommandEntry* FindByCommandByte(uint8_t commandByte) {
    for (const CommandEntry& entry : kCommands) {
        if (SendsFrame(entry) && entry.commandByte == commandByte) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace nyq::protocol
