// SPDX-License-Identifier: MIT
// The Telnet/COM-PORT reader against any stream a server could send, cut into buffers where the input
// says: it must not crash, and what it keeps (the subnegotiation, the owed replies) must stay bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/network/telnet_codec.h"

namespace {

using nyq::platform::network::TelnetEvents;
using nyq::platform::network::TelnetReader;

struct Checked : TelnetEvents {
    void OnData(uint8_t /*byte*/) override { ++data; }
    void OnComPort(uint8_t /*code*/, const uint8_t* value, size_t length) override {
        if (length > nyq::platform::network::kMaxComPortValue || (length > 0 && value == nullptr)) {
            std::abort();
        }
    }
    size_t data = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte sets where the stream is cut: every buffer edge gets its turn.
    const size_t step = 1 + data[0];
    TelnetReader reader;
    (void)reader.Greeting();
    Checked events;
    size_t replies = 0;
    for (size_t offset = 1; offset < size; offset += step) {
        const size_t length = size - offset < step ? size - offset : step;
        reader.Feed(data + offset, length, events);
        replies = reader.TakeReplies().size();
        if (replies > nyq::platform::network::kMaxQueuedReplies || events.data > size) {
            std::abort();
        }
    }
    return 0;
}
