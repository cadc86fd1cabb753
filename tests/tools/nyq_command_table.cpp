// SPDX-License-Identifier: MIT
// nyq_command_table: prints the library's command table, a line per code that NYQControl takes, for
// the bindings' tests to compare with the tables they keep: "CODE REQUEST ANSWER", REQUEST one of
// none, byte, block, firmware, reset; ANSWER the data bytes of the answer, "variable" for an answer
// with its own length field, "none" where no answer frame comes back.
#include <cstdint>
#include <cstdio>

#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace {

const char* RequestName(nyq::protocol::RequestKind kind) {
    switch (kind) {
        case nyq::protocol::RequestKind::kNone:
            return "none";
        case nyq::protocol::RequestKind::kOneByte:
            return "byte";
        case nyq::protocol::RequestKind::kBlock:
            return "block";
        case nyq::protocol::RequestKind::kFirmware:
            return "firmware";
        case nyq::protocol::RequestKind::kReset:
            return "reset";
        case nyq::protocol::RequestKind::kRefused:
            break;
    }
    return nullptr;
}

}  // namespace

int main() {
    for (uint32_t code = 0; code < nyq::protocol::kCommandCodeCount; ++code) {
        const nyq::protocol::CommandEntry& entry = nyq::protocol::LookUpCommand(code);
        const char* request = RequestName(entry.request);
        if (request == nullptr) {
            continue;
        }
        if (entry.request == nyq::protocol::RequestKind::kFirmware ||
            entry.request == nyq::protocol::RequestKind::kReset) {
            std::printf("%u %s none\n", code, request);
        } else if (entry.answerLength == nyq::protocol::kVariableAnswer) {
            std::printf("%u %s variable\n", code, request);
        } else {
            std::printf("%u %s %zu\n", code, request,
                        entry.answerLength - nyq::protocol::kAnswerHeaderSize - nyq::protocol::kLrcSize);
        }
    }
    return 0;
}
