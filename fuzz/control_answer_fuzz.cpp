// SPDX-License-Identifier: MIT
// A reader that answers a command with any bytes at all, variable answers up to the longest frame
// included, to commands called with any code and any arguments: the library accepts or refuses the
// answer without writing past what it promises the host, writes nothing to the host's output unless the
// command succeeded, sends nothing for arguments it refuses, and leaves a code on every failure. Each
// input has a session of its own, so leaks show per input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_session.h"
#include "protocol/command_table.h"
#include "protocol/control.h"
#include "protocol/frame.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;
constexpr size_t kOutputSize = 2 + nyq::protocol::kMaxDataLength + 16;

// Answers whatever frame arrives with the bytes the fuzzer chose.
class HostileReader final : public nyq::sim::ReaderSide {
  public:
    void OnHostBytes(nyq::sim::SimSerialLine& line, const uint8_t* /*data*/, size_t /*length*/,
                     uint64_t arrivalUs) override {
        line.SendToHost(answer, arrivalUs);
    }
    std::vector<uint8_t> answer;
};

// The bytes a successful command may write to the output.
size_t PromisedOutput(const nyq::protocol::CommandEntry& entry, const std::vector<uint8_t>& answer) {
    if (entry.answerLength != nyq::protocol::kVariableAnswer) {
        return entry.answerLength - nyq::protocol::kAnswerHeaderSize - nyq::protocol::kLrcSize;
    }
    return answer.size() < 3 ? 0 : 2 + answer[1] * 256u + answer[2];
}

// A code of the table most of the time, now and then one beyond it (up to FFFFFFFFh).
uint32_t CodeOf(nyq::fuzz::FuzzInput& input) {
    const uint8_t choice = input.Byte();
    return choice < 0xF0 ? choice % nyq::protocol::kCommandCodeCount : input.Long();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nyq::fuzz::FuzzInput input(data, size);
    const uint32_t code = CodeOf(input);
    if (code == nyq::protocol::kFirmwareDownloadCode || code == nyq::protocol::kResetCode) {
        return 0;  // their own targets and tests
    }
    const uint8_t flags = input.Byte();
    const bool nullInput = (flags & 0x01) != 0;
    const bool nullOutput = (flags & 0x02) != 0;
    const nyq::protocol::CommandEntry& entry = nyq::protocol::LookUpCommand(code);
    // A one-byte argument as the fuzzer gives it, in its command's range or not; a block of up to 255
    // bytes behind its length, all of which the host must supply.
    std::vector<uint8_t> request;
    if (entry.request == nyq::protocol::RequestKind::kOneByte) {
        request.push_back(input.Byte());
    } else {
        request = input.Chunk();
        const size_t blockLength = request.size();
        request.insert(request.begin(),
                       {static_cast<uint8_t>(blockLength >> 8), static_cast<uint8_t>(blockLength)});
    }

    HostileReader reader;
    reader.answer = input.Rest();
    nyq::fuzz::FuzzSession fuzz(&reader);
    fuzz.line->ClearHostBytes();

    std::vector<uint8_t> output(kOutputSize, kUntouched);
    const bool succeeded =
        nyq::protocol::RunControl(fuzz.Session().Link(), code, nullInput ? nullptr : request.data(),
                                  nullOutput ? nullptr : output.data());
    const size_t allowed = succeeded && !nullOutput ? PromisedOutput(entry, reader.answer) : 0;
    for (size_t i = allowed; i < output.size(); ++i) {
        if (output[i] != kUntouched) {
            std::abort();
        }
    }
    const int error = fuzz.Session().GetError();
    if (!succeeded && error == 0) {
        std::abort();  // a failure always leaves a code
    }
    const bool badArgument = error == NYQ_ERR_BAD_PARAM || error == NYQ_ERR_BAD_COMMAND;
    if (badArgument && (succeeded || !fuzz.line->HostBytes().empty())) {
        std::abort();  // refused arguments send nothing
    }
    const bool argumentInRange =
        entry.request != nyq::protocol::RequestKind::kOneByte || nullInput || request[0] <= entry.maxByte;
    if (!argumentInRange && error != NYQ_ERR_BAD_PARAM) {
        std::abort();
    }
    if (entry.request == nyq::protocol::RequestKind::kRefused &&
        (succeeded || error != NYQ_ERR_BAD_COMMAND)) {
        std::abort();
    }
    return 0;
}
