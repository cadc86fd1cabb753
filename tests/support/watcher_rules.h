// SPDX-License-Identifier: MIT
// Rules of the card-event watcher that hold on any line, written once for the simulated line and the
// pty: a host call that wants the port ends a probe that waits for the reader's byte, and no byte is
// lost when a host read and a probe race for it. Real time throughout: the probe's waits must be real
// for the host to meet them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "NYQLib.h"

namespace nyq::testing {

// With the reader ready and silent and a watcher registered, the quick readiness test (50 ms for the port
// lock) always finds the port, though the watcher keeps probing with reads of up to 600 ms: each probe
// gives the port up as soon as a host thread comes for it.
inline void ExpectReadyWhileTheWatcherProbes(NYQHandle reader) {
    constexpr int kTests = 12;
    constexpr auto kGap = std::chrono::milliseconds(70);  // a few of them fall into every probe
    int ready = 0;
    for (int i = 0; i < kTests; ++i) {
        std::this_thread::sleep_for(kGap);
        ready += NYQGetStatus(reader);
    }
    // A probe holds the port for most of each cycle, so with probes that kept it every test but a lucky few
    // would fail; a thread of this test that the system schedules late may miss its 50 ms now and then.
    EXPECT_GE(ready, kTests - 2) << "probes held the port through the readiness tests";
}

// The reader sends `count` bytes at short, uneven intervals (by `send`) while the host reads in small
// pieces and the watcher probes between its reads: every byte reaches the host once and in order,
// whether the probe took it ahead or the host's read did.
inline void ExpectNoByteLostWhenHostReadAndProbeRace(NYQHandle reader,
                                                     const std::function<void(uint8_t)>& send) {
    constexpr size_t kCount = 120;
    std::vector<uint8_t> sent;
    for (size_t i = 0; i < kCount; ++i) {
        // 41h to 5Ah and now and then the 02h that starts a frame.
        sent.push_back(i % 17 == 5 ? 0x02 : static_cast<uint8_t>(0x41 + i % 26));
    }
    std::thread sender([&] {
        for (size_t i = 0; i < sent.size(); ++i) {
            send(sent[i]);
            std::this_thread::sleep_for(std::chrono::microseconds(300 + 700 * (i % 5)));
        }
    });
    std::vector<uint8_t> received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.size() < sent.size() && std::chrono::steady_clock::now() < end) {
        unsigned char piece[3] = {};
        const int got = NYQRead(reader, piece, 1 + static_cast<int>(received.size() % 3), nullptr);
        received.insert(received.end(), piece, piece + (got > 0 ? got : 0));
    }
    sender.join();
    EXPECT_EQ(received, sent);
}

}  // namespace nyq::testing
