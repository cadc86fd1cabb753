// SPDX-License-Identifier: MIT
// Moving bytes through a session, readiness and its override, timeouts and port reconfiguration,
// with the error codes each of them records or leaves alone.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "support/scripted_reader.h"
#include "support/sim_session.h"

namespace nyq {
namespace {

using Bytes = std::vector<uint8_t>;

class SessionIo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(sim.Open(9600, 0, 300), nullptr);
        sim.line->SetCts(true);
    }
    int ReadInto(Bytes* out, int length) {
        out->assign(static_cast<size_t>(length), 0);
        int count = -1;
        const int result = NYQRead(sim.handle, out->data(), length, &count);
        EXPECT_EQ(result, count);
        out->resize(static_cast<size_t>(result));
        return result;
    }

    testing::SimSession sim;
};

TEST_F(SessionIo, WritePurgesInputThenSendsAndReadDeliversTheAnswer) {
    sim.line->SendToHost(Bytes{0xAA, 0xBB});  // stale bytes that the write must discard
    testing::ScriptedReader reader([](sim::SimSerialLine& line, const Bytes& got, uint64_t at) {
        Bytes answer(got.rbegin(), got.rend());
        line.SendToHost(answer, at);
    });
    sim.line->SetReaderSide(&reader);
    const int purgesBefore = sim.line->PurgeCount();

    const Bytes frame{1, 2, 3, 4, 5};
    EXPECT_EQ(NYQWrite(sim.handle, frame.data(), 5), 5);
    EXPECT_EQ(sim.line->PurgeCount(), purgesBefore + 1);
    EXPECT_EQ(sim.line->HostBytes(), frame);

    Bytes answer;
    EXPECT_EQ(ReadInto(&answer, 5), 5);
    EXPECT_EQ(answer, (Bytes{5, 4, 3, 2, 1}));
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);
    sim.line->SetReaderSide(nullptr);
}

TEST_F(SessionIo, WriteOfLengthZeroDoesNothing) {
    NYQSetLastError(sim.handle, 0);
    const int purgesBefore = sim.line->PurgeCount();
    const uint8_t byte = 1;
    EXPECT_EQ(NYQWrite(sim.handle, &byte, 0), 0);
    EXPECT_EQ(NYQWrite(sim.handle, &byte, -3), 0);
    EXPECT_EQ(sim.line->PurgeCount(), purgesBefore);
    EXPECT_TRUE(sim.line->HostBytes().empty());
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);
}

TEST_F(SessionIo, WriteThatMovesNothingRecordsWriteErrorAndShortWriteRecordsNothing) {
    sim::LineFaults faults;
    faults.failWrites = true;
    sim.line->SetFaults(faults);
    const Bytes frame{1, 2, 3};
    EXPECT_EQ(NYQWrite(sim.handle, frame.data(), 3), 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_WRITE);

    NYQSetLastError(sim.handle, 0);
    faults = sim::LineFaults{};
    faults.writeLimit = 2;
    sim.line->SetFaults(faults);
    EXPECT_EQ(NYQWrite(sim.handle, frame.data(), 3), 2);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);
}

TEST_F(SessionIo, ReaderNotReadyRefusesWriteWithoutRecordingACode) {
    sim.line->SetCts(false);
    NYQSetLastError(sim.handle, 42);
    const Bytes frame{1};
    EXPECT_EQ(NYQWrite(sim.handle, frame.data(), 1), 0);
    EXPECT_TRUE(sim.line->HostBytes().empty());
    EXPECT_EQ(NYQGetLastError(sim.handle), 42);
}

TEST_F(SessionIo, SilentReaderGivesReadErrorWithinTheTimeouts) {
    Bytes answer;
    const uint64_t before = sim.clock.NowMs();
    EXPECT_EQ(ReadInto(&answer, 6), 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_READ);
    // Two bytes asked for first: 2 x 500 ms plus the 300 ms constant, and no second read.
    EXPECT_EQ(sim.clock.NowMs() - before, 1300u);
}

TEST_F(SessionIo, ReaderThatStopsMidAnswerGivesTheBytesThatCame) {
    sim.line->SendToHost(Bytes{0x02, 0x00, 0x04, 0x11});
    Bytes answer;
    NYQSetLastError(sim.handle, 0);
    EXPECT_EQ(ReadInto(&answer, 8), 4);
    EXPECT_EQ(answer, (Bytes{0x02, 0x00, 0x04, 0x11}));
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);
}

TEST_F(SessionIo, ReadArgumentRules) {
    NYQSetLastError(sim.handle, 0);
    uint8_t buffer[4] = {};
    int count = 77;
    EXPECT_EQ(NYQRead(sim.handle, buffer, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);
    EXPECT_EQ(NYQRead(sim.handle, nullptr, 4, nullptr), 0);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_READ);
}

TEST_F(SessionIo, ReadinessFollowsCtsUnlessOverridden) {
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);
    sim.line->SetCts(false);
    EXPECT_EQ(NYQGetStatus(sim.handle), 0);

    const uint64_t before = sim.clock.NowMs();
    NYQResetCts(sim.handle, 0);
    EXPECT_GE(sim.clock.NowMs() - before, 1550u);
    EXPECT_FALSE(sim.line->Rts());
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);

    NYQResetCts(sim.handle, 1);
    EXPECT_TRUE(sim.line->Rts());
    EXPECT_EQ(NYQGetStatus(sim.handle), 0);
    sim.line->SetCts(true);
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);
}

// While another thread holds the port lock, the quick readiness test gives up after its short wait:
// not ready, whatever CTS says, unless the override of NYQResetCts is in force.
TEST_F(SessionIo, QuickReadinessOnAHeldPortLockIsTheOverrideAlone) {
    std::promise<void> writing;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The reader side runs inside the host's write, which holds the port lock meanwhile.
    testing::ScriptedReader reader([&](sim::SimSerialLine&, const Bytes&, uint64_t) {
        writing.set_value();
        released.wait();
    });
    sim.line->SetReaderSide(&reader);
    const Bytes frame{0x10};
    std::future<int> written =
        std::async(std::launch::async, [&] { return NYQWrite(sim.handle, frame.data(), 1); });
    if (writing.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        release.set_value();
        FAIL() << "the write never reached the reader";
    }

    EXPECT_EQ(NYQGetStatus(sim.handle), 0) << "CTS is on, but the lock was not to be had";
    NYQResetCts(sim.handle, 0);
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);
    NYQResetCts(sim.handle, 1);
    EXPECT_EQ(NYQGetStatus(sim.handle), 0);

    release.set_value();
    EXPECT_EQ(written.get(), 1);
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);
    sim.line->SetReaderSide(nullptr);
}

TEST_F(SessionIo, ModemStatusThatCannotBeReadIsNotReady) {
    sim::LineFaults faults;
    faults.failModemStatus = true;
    sim.line->SetFaults(faults);
    EXPECT_EQ(NYQGetStatus(sim.handle), 0);
}

TEST_F(SessionIo, ResetCtsSetsTheOverrideEvenWhenRtsCannotChange) {
    sim.line->SetCts(false);
    sim::LineFaults faults;
    faults.failEscape = true;
    sim.line->SetFaults(faults);
    const uint64_t before = sim.clock.NowMs();
    NYQResetCts(sim.handle, 0);
    EXPECT_EQ(sim.clock.NowMs(), before);
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);
}

TEST_F(SessionIo, SetTimeoutRules) {
    EXPECT_EQ(NYQSetTimeout(sim.handle, -1, 500), 0);
    EXPECT_EQ(NYQSetTimeout(sim.handle, 500, -1), 0);
    EXPECT_EQ(sim.line->Timeouts().readTotalTimeoutConstant, 300u);

    EXPECT_EQ(NYQSetTimeout(sim.handle, 2000, 700), 1);
    platform::CommTimeouts t = sim.line->Timeouts();
    EXPECT_EQ(t.writeTotalTimeoutMultiplier, 400u);
    EXPECT_EQ(t.writeTotalTimeoutConstant, 2000u);
    EXPECT_EQ(t.readIntervalTimeout, 500u);
    EXPECT_EQ(t.readTotalTimeoutMultiplier, 500u);
    EXPECT_EQ(t.readTotalTimeoutConstant, 700u);

    EXPECT_EQ(NYQSetTimeout(sim.handle, 0, 0), 1);
    t = sim.line->Timeouts();
    EXPECT_EQ(t.writeTotalTimeoutConstant, 1000u);
    EXPECT_EQ(t.readTotalTimeoutConstant, 1000u);

    sim::LineFaults faults;
    faults.failSetTimeouts = true;
    sim.line->SetFaults(faults);
    EXPECT_EQ(NYQSetTimeout(sim.handle, 10, 10), 0);
}

// The codes of NYQConfigCOM as the line gets them; parity 1 is even and 2 is odd. A restore puts back
// the settings of the open and ignores the other five values.
TEST_F(SessionIo, ConfigComAppliesExplicitSettingsAndRestoresTheOpenOnes) {
    using P = platform::Parity;
    using S = platform::StopBits;
    using F = platform::FlowControl;
    const struct {
        int values[6];  // restore flag, baud rate, data bits, parity, stop bits, flow control
        const char* definition;
        P parity;
        S stopBits;
        F flowControl;
    } cases[] = {
        {{0, 19200, 7, 1, 0, 0}, "19200,e,7,1", P::kEven, S::kOne, F::kNone},
        {{0, 4800, 6, 2, 2, 1}, "4800,o,6,2,p", P::kOdd, S::kTwo, F::kHardware},
        {{0, 1200, 5, 3, 1, 2}, "1200,m,5,1.5,x", P::kMark, S::kOneAndHalf, F::kXonXoff},
        {{0, 921600, 8, 4, 0, 0}, "921600,s,8,1", P::kSpace, S::kOne, F::kNone},
        {{1, 50, 3, 9, 7, 7}, "9600,n,8,1", P::kNone, S::kOne, F::kNone},
    };
    for (const auto& c : cases) {
        const int* v = c.values;
        EXPECT_EQ(NYQConfigCOM(sim.handle, v[0], v[1], v[2], v[3], v[4], v[5]), 1) << c.definition;
        EXPECT_EQ(sim.line->LastDefinition(), c.definition);
        const platform::LineSettings line = sim.line->Settings();
        EXPECT_EQ(line.baudRate, static_cast<uint32_t>(v[0] != 0 ? 9600 : v[1])) << c.definition;
        EXPECT_EQ(line.dataBits, v[0] != 0 ? 8 : v[2]) << c.definition;
        EXPECT_EQ(line.parity, c.parity) << c.definition;
        EXPECT_EQ(line.stopBits, c.stopBits) << c.definition;
        EXPECT_EQ(line.flowControl, c.flowControl) << c.definition;
    }
}

TEST_F(SessionIo, ConfigComRefusesValuesOutOfRangeAndKeepsTheLine) {
    // The last two are in range but framed by no UART: 1.5 stop bits with 8 data bits, 2 with 5.
    const int cases[][5] = {{99, 8, 0, 0, 0},   {9600, 4, 0, 0, 0}, {9600, 9, 0, 0, 0}, {9600, 8, 5, 0, 0},
                            {9600, 8, 0, 3, 0}, {9600, 8, 0, 0, 3}, {9600, 8, 0, 1, 0}, {9600, 5, 0, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NYQConfigCOM(sim.handle, 0, c[0], c[1], c[2], c[3], c[4]), 0) << c[0] << "," << c[1];
        EXPECT_EQ(sim.line->LastDefinition(), "9600,n,8,1");
    }
    sim::LineFaults faults;
    faults.refuseLineSettings = true;
    sim.line->SetFaults(faults);
    EXPECT_EQ(NYQConfigCOM(sim.handle, 0, 4800, 8, 0, 0, 0), 0);
    EXPECT_EQ(NYQConfigCOM(sim.handle, 1, 0, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace nyq
