// SPDX-License-Identifier: MIT
// A session on the simulated line with the reader ready (CTS on) and a recording callback at hand, for
// the tests of the card-event watcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/card_event_recorder.h"
#include "support/case_names.h"
#include "support/sim_session.h"

namespace nyq::testing {

class WatchedSession : public ::testing::Test {
  protected:
    using Bytes = std::vector<uint8_t>;

    // A watcher cycle sleeps 200 ms; a probe that finds nothing adds up to 600 ms.
    static constexpr uint32_t kCycleMs = 200;

    void SetUp() override {
        ASSERT_NE(sim.Open(9600, 0, 300), nullptr);
        sim.line->SetCts(true);
    }

    int Register() { return NYQRegisterISR(sim.handle, &CardEventRecorder::Record, recorder.Param()); }

    // Lets the watcher live through `ms` of virtual time, which it moves itself while the test waits.
    void LetTimePass(uint32_t ms) {
        ASSERT_TRUE(sim.clock.WaitForUs(sim.clock.NowUs() + static_cast<uint64_t>(ms) * 1000, 10000))
            << "virtual time stood still: no watcher is running";
    }

    // What a host does in its callback: it fetches the frame that begins (of `frameSize` bytes), and
    // looks at the reader's state when it changes.
    static CardEventRecorder::Reaction FetchFrameOrLookAtStatus(size_t frameSize) {
        return [frameSize](NYQHandle handle, int event) {
            if (event == NYQ_EVENT_DATA) {
                Bytes frame(frameSize, 0);
                (void)NYQRead(handle, frame.data(), static_cast<int>(frame.size()), nullptr);
            } else {
                (void)NYQGetStatus(handle);
            }
        };
    }

    Bytes ReadBytes(int length) {
        Bytes buffer(static_cast<size_t>(length), 0);
        const int count = NYQRead(sim.handle, buffer.data(), length, nullptr);
        buffer.resize(static_cast<size_t>(count < 0 ? 0 : count));
        return buffer;
    }

    // Declared first so that it outlives the session, whose close may still see a callback.
    CardEventRecorder recorder;
    SimSession sim;
};

}  // namespace nyq::testing
