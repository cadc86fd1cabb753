// SPDX-License-Identifier: MIT
// Exchanges whose frame or answer buffer cannot be had: each fails with NYQ_ERR_NO_MEMORY, sends
// nothing when the frame is missing, and leaves the host's buffers alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "support/failing_allocation.h"
#include "support/scripted_reader.h"
#include "support/sim_session.h"

namespace nyq {
namespace {

using Bytes = std::vector<uint8_t>;

class OutOfMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::FailingAllocations::Available()) {
            GTEST_SKIP() << "allocation failures cannot be arranged under a sanitizer";
        }
        ASSERT_NE(sim.Open(9600, 0, 300), nullptr);
        sim.line->SetCts(true);
        sim.line->SetReaderSide(&reader);
        NYQSetLastError(sim.handle, 0);
    }
    void TearDown() override { sim.line->SetReaderSide(nullptr); }

    testing::SimSession sim;
    // Answers every command with a header that announces 1024 data bytes, and nothing more.
    testing::ScriptedReader reader = testing::AnsweringReader(Bytes{0x02, 0x04, 0x00});
};

TEST_F(OutOfMemory, FrameThatCannotBeBuiltIsNotSent) {
    Bytes input(2 + 0xFFFF, 0x11);
    input[0] = 0xFF;
    input[1] = 0xFF;
    Bytes output(8, 0xEE);
    int result = 0;
    {
        const testing::FailingAllocations failing(60000);
        result = NYQControl(sim.handle, 16, input.data(), output.data());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_NO_MEMORY);
    EXPECT_TRUE(sim.line->HostBytes().empty());
}

TEST_F(OutOfMemory, VariableAnswerThatCannotGrowFailsAfterItsHeader) {
    Bytes output(8, 0xEE);
    int result = 0;
    {
        const testing::FailingAllocations failing(1000);
        result = NYQControl(sim.handle, 7, nullptr, output.data());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_NO_MEMORY);
    EXPECT_EQ(sim.line->HostBytes(), (Bytes{0x02, 0x10, 0x00, 0x00, 0x12}));
    EXPECT_EQ(output, Bytes(8, 0xEE));
}

TEST_F(OutOfMemory, ConfigurationWordBuffers) {
    // A silent line: nothing but the library allocates while the limit is in force.
    sim.line->SetReaderSide(nullptr);
    Bytes word(128, 0x5A);
    int readResult = 0;
    int writeResult = 0;
    {
        // The 5-byte read frame is had; the 132-byte answer and the 133-byte write frame are not.
        const testing::FailingAllocations failing(100);
        readResult = NYQGetconfigureWordRS232(sim.handle, word.data());
    }
    EXPECT_EQ(readResult, 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_NO_MEMORY);
    EXPECT_EQ(sim.line->HostBytes(), (Bytes{0x02, 0x11, 0x00, 0x00, 0x13}));
    EXPECT_EQ(word, Bytes(128, 0x5A));

    sim.line->ClearHostBytes();
    NYQSetLastError(sim.handle, 0);
    {
        const testing::FailingAllocations failing(100);
        writeResult = NYQSetconfigureWordRS232(sim.handle, word.data());
    }
    EXPECT_EQ(writeResult, 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_NO_MEMORY);
    EXPECT_TRUE(sim.line->HostBytes().empty());
}

// No memory for the session itself: the open fails with ENOMEM and touches no port.
TEST(OutOfMemoryAtOpen, SessionThatCannotBeHadLeavesEnomem) {
    if (!testing::FailingAllocations::Available()) {
        GTEST_SKIP() << "allocation failures cannot be arranged under a sanitizer";
    }
    testing::SimSession sim;
    CNYQ* session = nullptr;
    errno = 0;
    {
        const testing::FailingAllocations failing(sizeof(CNYQ));
        session = OpenReader("COM3", 9600, 0, 300, sim.platform);
    }
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(sim.platform.OpenAttempts(), 0);
}

}  // namespace
}  // namespace nyq
