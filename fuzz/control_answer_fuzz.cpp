// A reader that answers a command with any bytes at all: the library accepts or refuses the answer
// without writing past what it promises the host, and writes nothing to the host's output unless the
// command succeeded. The session stays open across inputs, on a virtual clock.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/command_table.h"
#include "protocol/control.h"
#include "protocol/frame.h"
#include "reader_side.h"
#include "session/reader_open.h"
#include "sim_platform.h"
#include "sim_serial_line.h"
#include "virtual_clock.h"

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

struct Harness {
    Harness() : platform(&clock), line(platform.AttachNewLine(3)) {
        line->SetReaderSide(&reader);
        line->SetCts(true);
        session = nyq::OpenReader("COM3", 9600, 0, 50, platform);
        if (session == nullptr) {
            std::abort();
        }
    }
    nyq::sim::VirtualClock clock;
    nyq::sim::SimPlatform platform;
    std::shared_ptr<nyq::sim::SimSerialLine> line;
    HostileReader reader;
    nyq::CNYQ* session = nullptr;
};

// The bytes a successful command may write to the output.
size_t PromisedOutput(const nyq::protocol::CommandEntry& entry, const std::vector<uint8_t>& answer) {
    if (entry.answerLength != nyq::protocol::kVariableAnswer) {
        return entry.answerLength - nyq::protocol::kAnswerHeaderSize - nyq::protocol::kLrcSize;
    }
    return answer.size() < 3 ? 0 : 2 + answer[1] * 256u + answer[2];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    if (size < 2) {
        return 0;
    }
    const uint32_t code = data[0] % nyq::protocol::kCommandCodeCount;
    if (code == nyq::protocol::kFirmwareDownloadCode || code == nyq::protocol::kResetCode) {
        return 0;
    }
    const nyq::protocol::CommandEntry& entry = nyq::protocol::LookUpCommand(code);
    uint8_t input[4] = {0x00, 0x02, 0xAA, 0xBB};
    if (entry.request == nyq::protocol::RequestKind::kOneByte) {
        input[0] = static_cast<uint8_t>(data[1] % (entry.maxByte + 1u));
    }
    harness.reader.answer.assign(data + 2, data + size);
    harness.line->Purge(nyq::platform::kPurgeTxClear | nyq::platform::kPurgeRxClear);

    std::vector<uint8_t> output(kOutputSize, kUntouched);
    harness.session->SetError(0);
    const bool succeeded = nyq::protocol::RunControl(*harness.session, code, input, output.data());
    const size_t allowed = succeeded ? PromisedOutput(entry, harness.reader.answer) : 0;
    for (size_t i = allowed; i < output.size(); ++i) {
        if (output[i] != kUntouched) {
            std::abort();
        }
    }
    if (!succeeded && harness.session->GetError() == 0) {
        std::abort();  // a failure always leaves a code
    }
    return 0;
}
