// SPDX-License-Identifier: MIT
// NYQClosePS2 while NYQControlPS2 runs on the same channel: from another thread the close waits for
// the command, which ends with 0 at its next port access or pause, and no call reaches the hardware
// access after it was closed; from inside the command's own progress callback the close is left to
// the command's end. Either way NYQOpenPS2 opens the line again afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "firmware/firmware_build_settings.h"
#include "firmware_fixture.h"
#include "firmware_images.h"
#include "ps2/command_gate.h"
#include "ps2/nyq_ps2.h"
#include "ps2/ps2_channel_source.h"
#include "ps2_controller.h"
#include "support/eventually.h"
#include "virtual_clock.h"

namespace nyq::testing {
namespace {

// The line opened through NYQOpenPS2 on the simulated controller, so that NYQClosePS2 destroys the
// channel as a host's close does.
class Ps2Close : public ::testing::Test {
  protected:
    void SetUp() override {
        ps2::UseHardwareForNewChannels(&controller, &controller.PauseClock());
        handle = NYQOpenPS2();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        if (handle != nullptr) {
            NYQClosePS2(handle);
        }
        ps2::UseHardwareForNewChannels(nullptr, nullptr);
    }

    std::string ImageOf(size_t records) const {
        sim::BinaryFirmwareOptions options;
        options.records = records;
        options.recordLength = 16;
        std::string path = FirmwareBench::TempPath("close.bin");
        EXPECT_TRUE(sim::WriteFirmwareFile(path, sim::MakeBinaryFirmware(options))) << path;
        return path;
    }

    // The line is free again: the hook is gone, the controller closed once, and a new channel opens.
    void ExpectTheLineOpensAgain() {
        EXPECT_FALSE(controller.Hooked());
        EXPECT_EQ(controller.CloseCount(), 1);
        EXPECT_EQ(controller.CallsWithWrongHandle(), 0) << "a call went through the closed handle";
        handle = NYQOpenPS2();
        EXPECT_NE(handle, nullptr);
    }

    sim::VirtualClock clock;
    sim::SimPs2Controller controller{clock};
    NYQPS2Handle handle = nullptr;
};

// Where the command is when the close comes, and what shows that it got there.
struct RunningCommand {
    const char* name;
    std::function<void(sim::SimPs2Controller&)> arrange;
    unsigned int command;
    std::function<bool(sim::SimPs2Controller&)> underway;
};

const RunningCommand kRunningCommands[] = {
    {"PollingTheStatusPortOfAStuckController", [](sim::SimPs2Controller& c) { c.SetInputStuck(true); },
     NYQ_PS2_READ_INFO, [](sim::SimPs2Controller& c) { return c.StatusReads() > 100; }},
    {"PausingForAnAnswerThatDoesNotCome",
     [](sim::SimPs2Controller& c) { c.Reader().behaviour.silent = true; }, NYQ_PS2_READ_CONFIG,
     [](sim::SimPs2Controller& c) { return c.DataPortBytes().size() == 5; }},
    {"ResendingARecordThatTheReaderRefuses",
     [](sim::SimPs2Controller& c) {
         c.Reader().behaviour.refusalsPerRecord = sim::Ps2ReaderBehaviour::kForever;
     },
     NYQ_PS2_DOWNLOAD_FIRMWARE,
     [](sim::SimPs2Controller& c) { return c.DataPortBytes().size() > 5 + 16 * 2; }},
};

class Ps2CloseWhileCommandRuns : public Ps2Close, public ::testing::WithParamInterface<RunningCommand> {};

TEST_P(Ps2CloseWhileCommandRuns, CommandEndsWithZeroAtItsNextPauseAndTheCloseWaitsForIt) {
    const RunningCommand& running = GetParam();
    running.arrange(controller);
    const std::string image = ImageOf(4);
    FirmwareRequest request{image.c_str(), NYQ_FIRMWARE_BIN, nullptr, 0};
    uint8_t output[128] = {};
    auto* input =
        running.command == NYQ_PS2_DOWNLOAD_FIRMWARE ? reinterpret_cast<unsigned char*>(&request) : nullptr;
    std::atomic<int> result{-1};
    std::thread host([&] { result = NYQControlPS2(handle, running.command, input, output); });
    ASSERT_TRUE(EventuallyTrue([&] { return running.underway(controller); })) << running.name;
    ASSERT_EQ(result.load(), -1) << "the command ended before the close";

    const uint64_t closeStartUs = clock.NowUs();
    EXPECT_EQ(NYQClosePS2(handle), 1);
    handle = nullptr;
    // The command has ended when the close returns: at most the pause it was in has passed.
    EXPECT_NE(result.load(), -1);
    EXPECT_LE(clock.NowUs() - closeStartUs, CNYQPS2::kPauseMs * 1000u);
    host.join();
    EXPECT_EQ(result.load(), 0);
    ExpectTheLineOpensAgain();
}

INSTANTIATE_TEST_SUITE_P(Ps2Close, Ps2CloseWhileCommandRuns, ::testing::ValuesIn(kRunningCommands),
                         [](const ::testing::TestParamInfo<RunningCommand>& info) {
                             return info.param.name;
                         });

// The host's progress callback closes the line: the close cannot wait for the command it is called
// from, so the command ends at its next port access and closes the channel as it returns.
struct CloseFromCallback {
    NYQPS2Handle handle = nullptr;
    int closeResult = -1;
    std::vector<int> reports;

    static void NYQ_CALLBACK Report(int percent, NYQParam param) {
        auto* self = reinterpret_cast<CloseFromCallback*>(param);  // NOLINT(performance-no-int-to-ptr)
        self->reports.push_back(percent);
        if (percent == 10) {
            self->closeResult = NYQClosePS2(self->handle);
        }
    }
};

TEST_F(Ps2Close, CloseFromTheProgressCallbackClosesTheChannelAsTheCommandEnds) {
    const std::string image = ImageOf(3);
    CloseFromCallback host;
    host.handle = handle;
    FirmwareRequest request{image.c_str(), NYQ_FIRMWARE_BIN, &CloseFromCallback::Report,
                            reinterpret_cast<NYQParam>(&host)};
    EXPECT_EQ(
        NYQControlPS2(handle, NYQ_PS2_DOWNLOAD_FIRMWARE, reinterpret_cast<unsigned char*>(&request), nullptr),
        0);
    handle = nullptr;
    EXPECT_EQ(host.closeResult, 1);
    // No record went out once the close was asked, and no report came after it.
    EXPECT_EQ(host.reports, (std::vector<int>{0, 2, 4, 6, 10}));
    EXPECT_EQ(controller.DataPortBytes().size(), 5u);
    ExpectTheLineOpensAgain();
}

// The gate by itself: what a close finds, and what the commands around it are told.
TEST(Ps2CommandGate, CloseWaitsForCommandsOfOtherThreadsAndIsLeftToItsOwnCommand) {
    ps2::CommandGate gate;
    EXPECT_TRUE(gate.Empty());
    EXPECT_TRUE(gate.Enter(1));
    EXPECT_FALSE(gate.Empty());
    EXPECT_TRUE(gate.BeginClose(2)) << "another thread closes: it waits";
    EXPECT_TRUE(gate.Closing());
    EXPECT_FALSE(gate.Enter(3)) << "no command starts once the close has begun";
    EXPECT_FALSE(gate.Leave());
    EXPECT_FALSE(gate.Leave()) << "the closer, not the command, closes";
    EXPECT_TRUE(gate.Empty());

    gate.Reopen();
    EXPECT_FALSE(gate.Closing());
    EXPECT_TRUE(gate.Enter(1));
    EXPECT_FALSE(gate.BeginClose(1)) << "the command's own thread closes: left to the command";
    EXPECT_TRUE(gate.Closing());
    EXPECT_TRUE(gate.Leave()) << "the last command out closes";
}

}  // namespace
}  // namespace nyq::testing
