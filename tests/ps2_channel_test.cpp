// SPDX-License-Identifier: MIT
// CNYQPS2 on the simulated keyboard controller: opening and closing with the calls the hardware
// access expects, one channel at a time in the process, the pause limits of the two readers, and the
// bound on a controller whose input buffer never empties.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ps2/capture_rings.h"
#include "ps2/keyboard_callback.h"
#include "support/ps2_channel.h"

namespace nyq::testing {
namespace {

using Ps2ChannelTest = Ps2Channel;

TEST_F(Ps2ChannelTest, OpenHooksTheKeyboardWithTheExpectedCalls) {
    EXPECT_EQ(controller->OpenCount(), 1);
    EXPECT_TRUE(controller->OpenedWithExpectedNames());
    EXPECT_TRUE(controller->Hooked());
    EXPECT_TRUE(controller->HardAccess());
    CloseChannel();
    EXPECT_FALSE(controller->Hooked());
    EXPECT_EQ(controller->CloseCount(), 1);
    EXPECT_EQ(controller->CallsWithWrongHandle(), 0);
}

TEST_F(Ps2ChannelTest, SecondOpenFailsAndKeepsTheFirstHandle) {
    EXPECT_FALSE(channel->Open());
    EXPECT_EQ(controller->OpenCount(), 1);
    EXPECT_TRUE(channel->IsOpen());
    channel->Close();
    channel->Close();
    EXPECT_EQ(controller->CloseCount(), 1);
    EXPECT_EQ(controller->CallsWithWrongHandle(), 0);
}

// The rings are the process's: a second channel would hook the same callback a second time.
TEST_F(Ps2ChannelTest, SecondChannelIsRefusedUntilTheFirstCloses) {
    auto other = std::make_shared<sim::SimPs2Controller>(clock);
    EXPECT_EQ(ps2::OpenChannel(other, other->PauseClock()), nullptr);
    EXPECT_EQ(other->OpenCount(), 0);
    CloseChannel();
    CNYQPS2* second = ps2::OpenChannel(other, other->PauseClock());
    ASSERT_NE(second, nullptr);
    second->Close();
    delete second;
}

TEST(Ps2ChannelOpen, FailingHardwareLeavesTheChannelClosedAndTheHookFree) {
    sim::VirtualClock clock;
    auto controller = std::make_shared<sim::SimPs2Controller>(clock);
    controller->SetOpenFails(true);
    CNYQPS2 channel(controller, controller->PauseClock());
    EXPECT_FALSE(channel.Open());
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_FALSE(controller->Hooked());
    controller->SetOpenFails(false);
    EXPECT_TRUE(channel.Open());
    channel.Close();
}

TEST(Ps2ChannelOpen, ClosedChannelRefusesEveryTransfer) {
    sim::VirtualClock clock;
    auto controller = std::make_shared<sim::SimPs2Controller>(clock);
    CNYQPS2 channel(controller, controller->PauseClock());
    uint8_t buffer[4] = {};
    const uint64_t start = clock.NowUs();
    EXPECT_EQ(channel.SendBytes(buffer, 1), -1);
    EXPECT_EQ(channel.ReadScanCodes(buffer, 1), -1);
    EXPECT_EQ(channel.ReadDigits(buffer, 1), -1);
    EXPECT_FALSE(channel.WaitInputEmpty());
    EXPECT_EQ(clock.NowUs(), start);
    EXPECT_TRUE(controller->DataPortBytes().empty());
}

TEST_F(Ps2ChannelTest, SendBytesEmptiesTheRingsFirstAndWaitsForTheControllerBeforeEachByte) {
    Behaviour().silent = true;
    ps2::KeyboardCallback(0x9E);
    EXPECT_EQ(channel->SendBytes(nullptr, 0), 0);
    uint8_t value = 0;
    EXPECT_FALSE(ps2::scanCodeRing.Take(&value));
    EXPECT_FALSE(ps2::digitRing.Take(&value));
    EXPECT_TRUE(controller->DataPortBytes().empty());

    const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33};
    controller->SetInputBusyReads(5);
    EXPECT_EQ(channel->SendBytes(bytes.data(), 3), 3);
    EXPECT_EQ(controller->DataPortBytes(), bytes);
    EXPECT_EQ(controller->BytesWrittenWhileFull(), 0);
}

// Each reader counts its pauses over the whole call: the last one allowed is followed by one more
// look at the ring, the one after it ends the call.
TEST_F(Ps2ChannelTest, ReadersGiveUpOnThePauseAfterTheirLimit) {
    uint8_t buffer[16] = {};
    uint64_t start = clock.NowUs();
    EXPECT_EQ(channel->ReadScanCodes(buffer, 1), -1);
    EXPECT_EQ(ElapsedMs(start), 101u * 20u);
    start = clock.NowUs();
    EXPECT_EQ(channel->ReadDigits(buffer, 1), -1);
    EXPECT_EQ(ElapsedMs(start), 51u * 20u);

    // A code that comes during the 100th pause is still taken.
    controller->Deliver({0x1E}, 0, 100 * 20 - 10);
    start = clock.NowUs();
    EXPECT_EQ(channel->ReadScanCodes(buffer, 1), 1);
    EXPECT_EQ(ElapsedMs(start), 100u * 20u);
    EXPECT_EQ(buffer[0], 0x1E);
}

TEST_F(Ps2ChannelTest, PausesAddUpAcrossTheGapsOfOneAnswer) {
    // Ten codes 250 ms apart: no gap comes near 2 s, but together they need 113 pauses.
    std::vector<uint8_t> codes(10, 0x1E);
    controller->Deliver(codes, 250, 250);
    uint8_t buffer[10] = {};
    const uint64_t start = clock.NowUs();
    EXPECT_EQ(channel->ReadScanCodes(buffer, 10), -1);
    EXPECT_EQ(ElapsedMs(start), 101u * 20u);
    // What was taken before the limit stays in the buffer.
    EXPECT_EQ(buffer[7], 0x1E);
}

TEST_F(Ps2ChannelTest, CodesAlreadyInTheRingAreTakenWithoutAPause) {
    std::vector<uint8_t> codes;
    for (uint8_t c = 1; c <= 130; ++c) {
        codes.push_back(c);
    }
    controller->Deliver(codes, 0);
    uint8_t buffer[127] = {};
    const uint64_t start = clock.NowUs();
    EXPECT_EQ(channel->ReadScanCodes(buffer, 127), 127);
    EXPECT_EQ(clock.NowUs(), start);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[126], 130);
}

// A controller whose input buffer stays full would hold the host for ever; the wait gives up after
// about as long as ReadDigits waits, and the send reports it.
TEST_F(Ps2ChannelTest, StuckInputBufferEndsTheSendWithMinusOne) {
    controller->SetInputStuck(true);
    const uint8_t bytes[] = {0xE1, 0xC1};
    const uint64_t start = clock.NowUs();
    EXPECT_EQ(channel->SendBytes(bytes, 2), -1);
    EXPECT_EQ(ElapsedMs(start), 51u * 20u);
    EXPECT_TRUE(controller->DataPortBytes().empty());
    EXPECT_FALSE(channel->WaitInputEmpty());

    // A controller that is slow but recovers within the limit takes every byte: the wait reads the
    // status without a pause first, then pauses between reads.
    controller->SetInputStuck(false);
    controller->SetInputBusyReads(CNYQPS2::kInputPollsWithoutPause + 3);
    const uint64_t slowStart = clock.NowUs();
    EXPECT_EQ(channel->SendBytes(bytes, 2), 2);
    EXPECT_EQ(ElapsedMs(slowStart), 4u * 20u);
    EXPECT_EQ(controller->BytesWrittenWhileFull(), 0);
}

}  // namespace
}  // namespace nyq::testing
