// SPDX-License-Identifier: MIT
// A PS/2 channel open on the simulated keyboard controller, on a virtual clock: the reader behind the
// controller answers the commands, and the channel's 20 ms pauses cost no real time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "NYQLib.h"
#include "ps2/nyq_ps2.h"
#include "ps2/ps2_channel_source.h"
#include "ps2_controller.h"
#include "virtual_clock.h"

namespace nyq::testing {

class Ps2Channel : public ::testing::Test {
  protected:
    void SetUp() override {
        channel = ps2::OpenChannel(controller, controller->PauseClock());
        ASSERT_NE(channel, nullptr);
    }
    void TearDown() override { CloseChannel(); }

    void CloseChannel() {
        if (channel != nullptr) {
            channel->Close();
            delete channel;
            channel = nullptr;
        }
    }

    NYQPS2Handle Handle() const { return ps2::ToHandle(channel); }
    sim::SimPs2Reader& Reader() const { return controller->Reader(); }
    sim::Ps2ReaderBehaviour& Behaviour() const { return controller->Reader().behaviour; }
    int Control(unsigned int command, void* input, void* output) const {
        return NYQControlPS2(Handle(), command, static_cast<unsigned char*>(input),
                             static_cast<unsigned char*>(output));
    }
    // Virtual milliseconds since `startUs`.
    uint64_t ElapsedMs(uint64_t startUs) const { return (clock.NowUs() - startUs) / 1000; }

    sim::VirtualClock clock;
    std::shared_ptr<sim::SimPs2Controller> controller = std::make_shared<sim::SimPs2Controller>(clock);
    CNYQPS2* channel = nullptr;
};

// The progress reports of a firmware download, collected through the host's callback.
struct ProgressLog {
    static void NYQ_CALLBACK Record(int percent, NYQParam param) {
        reinterpret_cast<ProgressLog*>(param)->reports.push_back(
            percent);  // NOLINT(performance-no-int-to-ptr)
    }
    std::vector<int> reports;
};

}  // namespace nyq::testing
