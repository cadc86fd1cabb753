// SPDX-License-Identifier: MIT
// The byte that the watcher has read ahead: it outlives the watcher's end, comes before anything still
// waiting in the port, and a read that gets it has moved a byte even when the port stays silent.
#include <gtest/gtest.h>

#include <vector>

#include "support/watched_session.h"

namespace nyq {
namespace {

using Bytes = std::vector<uint8_t>;

struct PendingByteRead {
    const char* name;
    Bytes sent;         // the first is read ahead, the rest wait in the port
    int length;         // of the host's read
    Bytes delivered;    // what that read gives
    size_t leftInPort;  // bytes still waiting in the port afterwards
};

class PendingByteSession : public testing::WatchedSession {
  protected:
    // Lets the watcher take the first byte ahead, then ends it: no probe can interfere with what follows.
    void ReadAheadAndUnregister(const Bytes& sent) {
        ASSERT_EQ(Register(), 1);
        sim.line->SendToHost(sent);
        for (int cycle = 0; cycle < 20 && sim.line->PendingForHost() == sent.size(); ++cycle) {
            LetTimePass(kCycleMs);
        }
        ASSERT_EQ(sim.line->PendingForHost(), sent.size() - 1) << "the watcher takes one byte ahead";
        NYQUnRegisterISR(sim.handle);
    }
};

class PendingByte : public PendingByteSession, public ::testing::WithParamInterface<PendingByteRead> {};

TEST_P(PendingByte, IsDeliveredFirstAfterTheWatcherHasEnded) {
    const PendingByteRead& c = GetParam();
    ReadAheadAndUnregister(c.sent);
    ASSERT_EQ(NYQSetLastError(sim.handle, NYQ_OK), 1);

    Bytes buffer(static_cast<size_t>(c.length), 0);
    int count = -1;
    EXPECT_EQ(NYQRead(sim.handle, buffer.data(), c.length, &count), static_cast<int>(c.delivered.size()));
    buffer.resize(static_cast<size_t>(count));
    EXPECT_EQ(buffer, c.delivered);
    EXPECT_EQ(sim.line->PendingForHost(), c.leftInPort);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK) << "a read that moved a byte records nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Reads, PendingByte,
    ::testing::Values(PendingByteRead{"OneByteLeavesThePortAlone", {0x41, 0x42}, 1, {0x41}, 1},
                      PendingByteRead{"SilentPortGivesThePendingByteAlone", {0x41}, 10, {0x41}, 0},
                      PendingByteRead{
                          "PortBytesFollowThePendingOne", {0x41, 0x42, 0x43}, 10, {0x41, 0x42, 0x43}, 0}),
    testing::CaseName());

TEST_F(PendingByteSession, NullBufferLeavesItPendingAndAWriteDiscardsIt) {
    ReadAheadAndUnregister(Bytes{0x41, 0x42});
    EXPECT_EQ(NYQRead(sim.handle, nullptr, 4, nullptr), 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_READ);
    EXPECT_EQ(ReadBytes(4), (Bytes{0x41, 0x42})) << "the refused read took nothing";

    ReadAheadAndUnregister(Bytes{0x43});
    const Bytes command{0x10};
    ASSERT_EQ(NYQWrite(sim.handle, command.data(), 1), 1);
    sim.line->SendToHost(Bytes{0x44});
    EXPECT_EQ(ReadBytes(4), (Bytes{0x44})) << "only what came after the write";
}

}  // namespace
}  // namespace nyq
