// SPDX-License-Identifier: MIT
// The watcher's probe against the host's reads: the reader sends bytes at moments the fuzzer chooses
// while the watcher probes and takes one of them ahead, the host reads in pieces of any size, and the
// reader's readiness comes and goes. However they interleave, the host receives every byte exactly
// once and in order (the one read ahead first), a data event is raised only when an STX came, and the
// watcher ends cleanly. A session of its own per input.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "NYQLib.h"
#include "fuzz_session.h"
#include "protocol/frame.h"

namespace {

using nyq::protocol::kStx;

// Steps of one input, and virtual time the watcher may be given in one step.
constexpr int kMostSteps = 24;
constexpr uint32_t kStepMs = 50;
constexpr uint32_t kIdleGraceUs = 200;

struct Events {
    std::atomic<int> data{0};
    std::atomic<int> status{0};
};

void NYQ_CALLBACK CountEvent(NYQHandle /*reader*/, int event, NYQParam param) {
    auto* events = reinterpret_cast<Events*>(param);  // NOLINT(performance-no-int-to-ptr)
    (event == NYQ_EVENT_DATA ? events->data : events->status)++;
}

void Collect(NYQHandle handle, int length, std::vector<uint8_t>* received) {
    std::vector<uint8_t> buffer(static_cast<size_t>(length));
    int count = 0;
    NYQRead(handle, buffer.data(), length, &count);
    if (count < 0 || count > length) {
        std::abort();
    }
    received->insert(received->end(), buffer.begin(), buffer.begin() + count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nyq::fuzz::FuzzInput input(data, size);
    // Declared first: it outlives the session, whose close may still see a callback.
    Events events;
    nyq::fuzz::FuzzSession fuzz(nullptr);
    // Virtual time moves on soon after it stands still, so that the watcher's cycles cost little real time.
    fuzz.clock.SetIdleGraceUs(kIdleGraceUs);
    if (NYQRegisterISR(fuzz.handle, &CountEvent, reinterpret_cast<NYQParam>(&events)) != 1) {
        std::abort();
    }
    std::vector<uint8_t> sent;
    std::vector<uint8_t> received;
    bool cts = true;
    for (int step = 0; step < kMostSteps && !input.Empty(); ++step) {
        const uint8_t op = input.Byte();
        switch (op % 4) {
            case 0: {  // the reader sends, now or a little later
                const std::vector<uint8_t> bytes = input.Bytes(op / 4 % 8 + 1);
                fuzz.line->SendToHost(bytes, fuzz.clock.NowUs() + (op / 32) * uint64_t{20000});
                sent.insert(sent.end(), bytes.begin(), bytes.end());
                break;
            }
            case 1:  // the host reads
                Collect(fuzz.handle, op / 4 % 16 + 1, &received);
                break;
            case 2:  // the watcher runs for a while
                fuzz.clock.WaitForUs(fuzz.clock.NowUs() + (op / 4 % 8 + 1) * uint64_t{kStepMs} * 1000, 2000);
                break;
            default:
                cts = !cts;
                fuzz.line->SetCts(cts);
                break;
        }
    }
    NYQUnRegisterISR(fuzz.handle);
    // Whatever is still on its way, the one byte read ahead first.
    fuzz.line->SetCts(true);
    for (size_t before = received.size() + 1; received.size() < sent.size() && received.size() != before;) {
        before = received.size();
        Collect(fuzz.handle, static_cast<int>(sent.size() - received.size()), &received);
    }
    if (received != sent) {
        std::abort();  // a byte lost, doubled or out of place
    }
    int stx = 0;
    for (const uint8_t byte : sent) {
        stx += byte == kStx ? 1 : 0;
    }
    if (stx == 0 && events.data.load() != 0) {
        std::abort();  // a data event without a frame start
    }
    return 0;
}
