// SPDX-License-Identifier: MIT
// A command exchange keeps the watcher from probing from its first write to its last read: between the
// header of a variable answer and its rest, the watcher must not take the next answer byte as its
// look-ahead byte. When that byte is 02h, as any data byte may be, the data event would come in the
// middle of the exchange, and a host that reads the frame from its callback would take the rest of the
// command's answer.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "support/scripted_reader.h"
#include "support/watched_session.h"

namespace nyq {
namespace {

using Bytes = std::vector<uint8_t>;

// Code 7 has a variable answer.
constexpr unsigned int kVariableCommand = 7;
// Its answer: STX, length 3, data 02h 41h 42h, LRC. The rest after the 3-byte header starts with 02h.
const Bytes kAnswer{protocol::kStx, 0x00, 0x03, 0x02, 0x41, 0x42, 0x00};
constexpr size_t kRestOfAnswer = 4;
// How long the exchange is held before it takes the port again for the rest: several watcher cycles.
constexpr auto kHeldBetweenReads = std::chrono::milliseconds(300);

class ExchangeProbing : public testing::WatchedSession {};

TEST_F(ExchangeProbing, NoDataEventBetweenTheReadsOfOneExchange) {
    testing::ScriptedReader reader = testing::AnsweringReader(kAnswer);
    sim.line->SetReaderSide(&reader);
    // The host does what the data event asks: it reads the frame in its callback.
    std::atomic<int> readInCallback{0};
    recorder.SetReaction([&](NYQHandle handle, int event) {
        if (event == NYQ_EVENT_DATA) {
            Bytes frame(16, 0);
            readInCallback += NYQRead(handle, frame.data(), static_cast<int>(frame.size()), nullptr);
        }
    });
    ASSERT_EQ(Register(), 1);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));

    // The exchange's thread is held as it comes for the port lock once the header has been read and the
    // rest waits in the port: the window in which the watcher could probe.
    std::atomic<uint64_t> exchangeThread{0};
    std::atomic<bool> held{false};
    sim.platform.SetLockHook([&] {
        if (sim.platform.CurrentThreadId() == exchangeThread.load() &&
            sim.line->PendingForHost() == kRestOfAnswer && !held.exchange(true)) {
            std::this_thread::sleep_for(kHeldBetweenReads);
        }
    });
    std::array<unsigned char, 16> output{};
    int result = -1;
    std::thread exchange([&] {
        exchangeThread = sim.platform.CurrentThreadId();
        result = NYQControl(sim.handle, kVariableCommand, nullptr, output.data());
    });
    exchange.join();
    sim.platform.SetLockHook(nullptr);

    EXPECT_TRUE(held.load()) << "the exchange never stood between its reads";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Bytes(output.begin(), output.begin() + 5), (Bytes{0x00, 0x03, 0x02, 0x41, 0x42}));
    EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), 0U);
    EXPECT_EQ(readInCallback.load(), 0);
    // Probing is back once the exchange has ended: a frame the reader starts on its own is announced.
    sim.line->SendToHost(Bytes{protocol::kStx});
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
    sim.line->SetReaderSide(nullptr);
}

}  // namespace
}  // namespace nyq
