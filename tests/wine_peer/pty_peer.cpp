// SPDX-License-Identifier: MIT
// The far end of the COM port that the Windows tests use for raw transfers: it answers every byte it
// receives with that byte exclusive-or 20h. The answer differs from what was sent, so a test that
// reads it back knows that it crossed the line both ways and was not echoed by the terminal.
// After the text "ring" it also sends, 500 ms later and on its own, the byte 02h with which a reader
// starts a frame, for the checks of the card-event watcher.
//
// Usage: nyq_pty_peer LINK SECONDS
// Creates the symbolic link LINK to the pty's slave once it is ready, and ends after SECONDS.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "pty_endpoint.h"
#include "windows/pty_peer.h"

namespace {

using nyq::wintest::kPeerAnswerMask;
using nyq::wintest::kPeerFrameStart;
using nyq::wintest::kPeerRingText;

constexpr auto kRingDelay = std::chrono::milliseconds(500);

// Finds the ring text in the byte stream, also when it arrives split over several reads.
class RingDetector {
  public:
    bool Feed(unsigned char byte) {
        if (byte == static_cast<unsigned char>(kPeerRingText[matched])) {
            ++matched;
        } else {
            matched = byte == static_cast<unsigned char>(kPeerRingText[0]) ? 1 : 0;
        }
        if (kPeerRingText[matched] == '\0') {
            matched = 0;
            return true;
        }
        return false;
    }

  private:
    size_t matched = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINK SECONDS\n", argv[0]);
        return 2;
    }
    nyq::wintest::PtyEndpoint port;
    if (!port.Open(argv[1])) {
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    RingDetector ring;
    bool frameStartDue = false;
    Clock::time_point frameStartAt;
    unsigned char buffer[256];
    while (Clock::now() < end) {
        if (frameStartDue && Clock::now() >= frameStartAt) {
            frameStartDue = false;
            if (!port.WriteAll(&kPeerFrameStart, 1)) {
                return 1;
            }
        }
        const size_t count = port.ReadSome(buffer, sizeof buffer, frameStartDue ? 10 : 100);
        for (size_t i = 0; i < count; ++i) {
            if (ring.Feed(buffer[i])) {
                frameStartDue = true;
                frameStartAt = Clock::now() + kRingDelay;
            }
            buffer[i] = static_cast<unsigned char>(buffer[i] ^ kPeerAnswerMask);
        }
        if (count > 0 && !port.WriteAll(buffer, count)) {
            return 1;
        }
    }
    return 0;
}
