// SPDX-License-Identifier: MIT
// CComSession over a mocked device: ranges, the definition string, the timeout defaults and the
// two-step read, where the exact calls to the device are the point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/mode_definition.h"
#include "serial/com_session.h"
#include "sim_platform.h"
#include "sim_serial_line.h"

namespace nyq {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

class MockDevice : public platform::SerialDevice {
  public:
    MOCK_METHOD(bool, SetupQueues, (uint32_t, uint32_t), (override));
    MOCK_METHOD(bool, ApplyLineSettings, (const platform::LineSettings&), (override));
    MOCK_METHOD(bool, SetTimeouts, (const platform::CommTimeouts&), (override));
    MOCK_METHOD(bool, GetTimeouts, (platform::CommTimeouts*), (override));
    MOCK_METHOD(bool, Purge, (uint32_t), (override));
    MOCK_METHOD(bool, EscapeFunction, (platform::LineFunction), (override));
    MOCK_METHOD(bool, GetModemStatus, (uint32_t*), (override));
    MOCK_METHOD(bool, Read, (void*, uint32_t, uint32_t*), (override));
    MOCK_METHOD(bool, Write, (const void*, uint32_t, uint32_t*), (override));
};

// Hands out one prepared mock device; the test keeps a pointer to it.
class OneDevicePlatform : public platform::Platform {
  public:
    OneDevicePlatform() : device(std::make_unique<NiceMock<MockDevice>>()), mock(device.get()) {
        ON_CALL(*mock, ApplyLineSettings(_)).WillByDefault(Return(true));
        ON_CALL(*mock, SetTimeouts(_)).WillByDefault(Return(true));
        ON_CALL(*mock, SetupQueues(_, _)).WillByDefault(Return(true));
    }
    std::unique_ptr<platform::SerialDevice> OpenSerial(int portNumber) override {
        lastPortNumber = portNumber;
        return std::move(device);
    }
    std::unique_ptr<platform::Mutex> NewMutex() override { return platform::OsPlatform().NewMutex(); }
    std::unique_ptr<platform::Thread> StartThread(platform::ThreadEntry entry, void* argument) override {
        return platform::OsPlatform().StartThread(entry, argument);
    }
    uint64_t CurrentThreadId() override { return platform::OsPlatform().CurrentThreadId(); }
    platform::Clock& GetClock() override { return platform::OsPlatform().GetClock(); }

    std::unique_ptr<NiceMock<MockDevice>> device;
    NiceMock<MockDevice>* mock;
    int lastPortNumber = 0;
};

TEST(PortSettingsRange, BoundsOfEveryField) {
    const struct {
        PortSettings settings;
        bool valid;
    } cases[] = {
        {{0, 100, 8, 0, 0, 0}, true},     {{0, 921600, 8, 0, 0, 0}, true}, {{0, 99, 8, 0, 0, 0}, false},
        {{0, 921601, 8, 0, 0, 0}, false}, {{0, 9600, 5, 4, 2, 2}, true},   {{0, 9600, 4, 0, 0, 0}, false},
        {{0, 9600, 9, 0, 0, 0}, false},   {{0, 9600, 8, 5, 0, 0}, false},  {{0, 9600, 8, -1, 0, 0}, false},
        {{0, 9600, 8, 0, 3, 0}, false},   {{0, 9600, 8, 0, -1, 0}, false}, {{0, 9600, 8, 0, 0, 3}, false},
        {{-1, 9600, 8, 0, 0, 0}, false},  {{98, 9600, 8, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        OneDevicePlatform platform;
        CComSession session(platform);
        const PortSettings before{7, 4800, 7, 1, 2, 1};
        ASSERT_TRUE(session.SetSettings(&before));
        EXPECT_EQ(session.SetSettings(&c.settings), c.valid) << c.settings.baudRate;
        PortSettings stored;
        session.GetSettings(&stored);
        EXPECT_EQ(stored.baudRate, c.valid ? c.settings.baudRate : before.baudRate);
        EXPECT_EQ(stored.portIndex, c.valid ? c.settings.portIndex : before.portIndex);
    }
}

TEST(DefinitionString, WritesTheModeCommandSyntax) {
    const struct {
        PortSettings settings;
        const char* text;
    } cases[] = {
        {{0, 115200, 8, 0, 0, 0}, "115200,n,8,1"}, {{0, 9600, 7, 1, 2, 2}, "9600,e,7,2,x"},
        {{0, 1200, 5, 3, 1, 0}, "1200,m,5,1.5"},   {{0, 300, 6, 4, 0, 1}, "300,s,6,1,p"},
        {{0, 100, 8, 2, 0, 0}, "100,o,8,1"},
    };
    for (const auto& c : cases) {
        char text[platform::kModeDefinitionSize];
        ASSERT_TRUE(platform::FormatModeDefinition(ToLineSettings(c.settings), text));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ComSession, NewObjectIsClosedAndMovesNothing) {
    OneDevicePlatform platform;
    CComSession session(platform);
    uint8_t buffer[4] = {};
    uint32_t status = 0;
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(session.Write(buffer, 4), 0);
    EXPECT_EQ(session.Read(buffer, 4), 0);
    EXPECT_FALSE(session.SetTimeouts(1, 1, 1, 1));
    EXPECT_FALSE(session.GetTimeouts(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(session.GetModemStatus(&status));
    EXPECT_FALSE(session.Purge(false, true));
    EXPECT_FALSE(session.SetLines(-1, 1));
    EXPECT_EQ(platform.lastPortNumber, 0);
}

TEST(ComSession, OpenFormsThePortNumberAndAppliesSettingsThenDefaultTimeouts) {
    OneDevicePlatform platform;
    CComSession session(platform);
    const PortSettings settings{2, 9600, 7, 1, 2, 2};
    ASSERT_TRUE(session.SetSettings(&settings));
    {
        InSequence order;
        EXPECT_CALL(*platform.mock, SetupQueues(1024, 1024)).WillOnce(Return(false));
        EXPECT_CALL(*platform.mock, ApplyLineSettings(_))
            .WillOnce(Invoke([](const platform::LineSettings& l) {
                char text[platform::kModeDefinitionSize];
                EXPECT_TRUE(platform::FormatModeDefinition(l, text));
                EXPECT_STREQ(text, "9600,e,7,2,x");
                return true;
            }));
        EXPECT_CALL(*platform.mock, SetTimeouts(_)).WillOnce(Invoke([](const platform::CommTimeouts& t) {
            EXPECT_EQ(t.readIntervalTimeout, 500u);
            EXPECT_EQ(t.readTotalTimeoutMultiplier, 500u);
            EXPECT_EQ(t.readTotalTimeoutConstant, 1000u);
            EXPECT_EQ(t.writeTotalTimeoutMultiplier, 400u);
            EXPECT_EQ(t.writeTotalTimeoutConstant, 1000u);
            return true;
        }));
    }
    EXPECT_TRUE(session.Open());
    EXPECT_EQ(platform.lastPortNumber, 3);
    session.Close();
}

TEST(ComSession, PortNumbersPastNinetyNineAreRefusedWithoutAskingForADevice) {
    const struct {
        int32_t portIndex;
        int portNumberAskedFor;  // 0: no device asked for
    } cases[] = {{98, 99}, {99, 0}, {1000, 0}, {INT32_MAX, 0}};
    for (const auto& c : cases) {
        OneDevicePlatform platform;
        CComSession session(platform);
        const PortSettings settings{c.portIndex, 9600, 8, 0, 0, 0};
        ASSERT_TRUE(session.SetSettings(&settings)) << c.portIndex;
        EXPECT_EQ(session.Open(), c.portNumberAskedFor != 0) << c.portIndex;
        EXPECT_EQ(platform.lastPortNumber, c.portNumberAskedFor) << c.portIndex;
        session.Close();
    }
}

TEST(ComSession, OpenOnAnOpenPortClosesTheDeviceAndOpensItAgain) {
    sim::SimPlatform platform;
    const std::shared_ptr<sim::SimSerialLine> line = platform.AttachNewLine(3);
    CComSession session(platform);
    const PortSettings settings{2, 4800, 8, 0, 0, 0};
    ASSERT_TRUE(session.SetSettings(&settings));
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.SetTimeouts(10, 20, 30, 40));

    // The line takes one opener at a time: the second open succeeds only after the first let go.
    EXPECT_TRUE(session.Open());
    EXPECT_TRUE(session.IsOpen());
    EXPECT_EQ(line->OpenCount(), 2);
    EXPECT_EQ(line->LastDefinition(), "4800,n,8,1");
    EXPECT_EQ(line->Timeouts().readTotalTimeoutConstant, 1000u) << "the reopened port has the defaults";

    session.Close();
    EXPECT_FALSE(line->IsOpen());
}

TEST(ComSession, RefusedDefinitionOrTimeoutsCloseTheDeviceAgain) {
    for (bool refuseDefinition : {true, false}) {
        OneDevicePlatform platform;
        CComSession session(platform);
        if (refuseDefinition) {
            ON_CALL(*platform.mock, ApplyLineSettings(_)).WillByDefault(Return(false));
        } else {
            ON_CALL(*platform.mock, SetTimeouts(_)).WillByDefault(Return(false));
        }
        EXPECT_FALSE(session.Open());
        EXPECT_FALSE(session.IsOpen());
        EXPECT_FALSE(session.GetTimeouts(nullptr, nullptr, nullptr, nullptr));
    }
}

class OpenComSession : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(session.Open()); }
    OneDevicePlatform platform;
    NiceMock<MockDevice>& device = *platform.mock;
    CComSession session{platform};
};

TEST_F(OpenComSession, TimeoutValuesBelowOneSelectTheirDefaults) {
    platform::CommTimeouts set;
    EXPECT_CALL(device, SetTimeouts(_)).WillOnce(DoAll(::testing::SaveArg<0>(&set), Return(true)));
    EXPECT_TRUE(session.SetTimeouts(-7, 50, 0, 3000));
    EXPECT_EQ(set.writeTotalTimeoutMultiplier, 400u);
    EXPECT_EQ(set.writeTotalTimeoutConstant, 50u);
    EXPECT_EQ(set.readIntervalTimeout, 500u);
    EXPECT_EQ(set.readTotalTimeoutMultiplier, 500u);
    EXPECT_EQ(set.readTotalTimeoutConstant, 3000u);
}

TEST_F(OpenComSession, GetTimeoutsGivesTheFourValuesInSetOrder) {
    platform::CommTimeouts held;
    held.readIntervalTimeout = 11;
    held.readTotalTimeoutMultiplier = 22;
    held.readTotalTimeoutConstant = 33;
    held.writeTotalTimeoutMultiplier = 44;
    held.writeTotalTimeoutConstant = 55;
    EXPECT_CALL(device, GetTimeouts(_))
        .WillRepeatedly(DoAll(::testing::SetArgPointee<0>(held), Return(true)));
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_TRUE(session.GetTimeouts(&a, &b, &c, &d));
    EXPECT_EQ(a, 44);
    EXPECT_EQ(b, 55);
    EXPECT_EQ(c, 22);
    EXPECT_EQ(d, 33);
    EXPECT_TRUE(session.GetTimeouts(nullptr, nullptr, nullptr, nullptr));
}

// Reads that deliver `counts` bytes in turn, each call's bytes valued 0xE0 plus the call's number, so
// that the buffer shows where every call put its bytes; the length each call asked for is recorded.
auto Deliver(std::vector<uint32_t>* asked, std::vector<uint32_t> counts) {
    auto queue = std::make_shared<std::vector<uint32_t>>(std::move(counts));
    return [asked, queue](void* buffer, uint32_t length, uint32_t* transferred) {
        const auto mark = static_cast<uint8_t>(0xE0 + asked->size());
        asked->push_back(length);
        const uint32_t n = queue->empty() ? 0 : std::min(length, queue->front());
        if (!queue->empty()) {
            queue->erase(queue->begin());
        }
        std::memset(buffer, mark, n);
        *transferred = n;
        return true;
    };
}

TEST_F(OpenComSession, ReadsOfThreeOrMoreFirstAskForTwoBytes) {
    const struct {
        int length;
        std::vector<uint32_t> delivered;
        std::vector<uint32_t> asked;
        int result;
    } cases[] = {
        {2, {2}, {2}, 2},         {1, {1}, {1}, 1},  {3, {2, 1}, {2, 1}, 3},
        {10, {1, 9}, {2, 9}, 10}, {10, {0}, {2}, 0}, {10, {2, 3}, {2, 8}, 5},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> asked;
        EXPECT_CALL(device, Read(_, _, _)).WillRepeatedly(Invoke(Deliver(&asked, c.delivered)));
        uint8_t buffer[16] = {};
        EXPECT_EQ(session.Read(buffer, c.length), c.result) << c.length;
        EXPECT_EQ(asked, c.asked) << c.length;
        // Each call's bytes follow the previous call's: nothing is overwritten and no gap is left.
        std::vector<uint8_t> expected;
        for (size_t call = 0; call < c.delivered.size(); ++call) {
            expected.insert(expected.end(), c.delivered[call], static_cast<uint8_t>(0xE0 + call));
        }
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + expected.size()), expected) << c.length;
        ::testing::Mock::VerifyAndClearExpectations(&device);
    }
}

TEST_F(OpenComSession, FailedSecondReadReportsNothing) {
    EXPECT_CALL(device, Read(_, _, _))
        .WillOnce(Invoke([](void*, uint32_t, uint32_t* t) {
            *t = 2;
            return true;
        }))
        .WillOnce(Return(false));
    uint8_t buffer[8];
    EXPECT_EQ(session.Read(buffer, 8), 0);
}

TEST_F(OpenComSession, SetLinesChangesOnlyTheLinesGivenAndStopsAtARefusal) {
    using platform::LineFunction;
    EXPECT_CALL(device, EscapeFunction(_)).Times(0);
    EXPECT_TRUE(session.SetLines(-1, -1));
    ::testing::Mock::VerifyAndClearExpectations(&device);

    EXPECT_CALL(device, EscapeFunction(LineFunction::kClearRts)).WillOnce(Return(true));
    EXPECT_TRUE(session.SetLines(-1, 0));
    ::testing::Mock::VerifyAndClearExpectations(&device);

    EXPECT_CALL(device, EscapeFunction(LineFunction::kSetDtr)).WillOnce(Return(false));
    EXPECT_FALSE(session.SetLines(5, 1));
    ::testing::Mock::VerifyAndClearExpectations(&device);

    EXPECT_CALL(device, Purge(platform::kPurgeRxClear)).WillOnce(Return(true));
    EXPECT_TRUE(session.Purge(false, true));
    EXPECT_CALL(device, Purge(platform::kPurgeRxClear | platform::kPurgeTxClear)).WillOnce(Return(true));
    EXPECT_TRUE(session.Purge(true, true));
}

// Another thread closes the port while a read waits on it (the line holds it as a long timeout would): the
// read returns at once with nothing, the close returns only after it, and the port is free for the next
// opener when the close returns.
TEST(ComSessionClose, FromAnotherThreadEndsTheReadInProgressAndFreesThePort) {
    sim::SimPlatform platform;
    std::shared_ptr<sim::SimSerialLine> line = platform.AttachNewLine(3);
    CComSession session(platform);
    const PortSettings settings{2, 9600, 8, 0, 0, 0};
    ASSERT_TRUE(session.SetSettings(&settings));
    ASSERT_TRUE(session.Open());
    line->HoldReads(true);
    std::atomic<int> got{-1};
    std::thread reader([&] {
        uint8_t buffer[4];
        got = session.Read(buffer, 4);
    });
    ASSERT_TRUE(line->WaitForHeldRead(10000));
    session.Close();
    EXPECT_FALSE(session.IsOpen());
    EXPECT_FALSE(line->IsOpen()) << "the close returned with the device still held";
    reader.join();
    EXPECT_EQ(got.load(), 0);
    EXPECT_EQ(line->Cancels(), 1);
    line->HoldReads(false);
    uint8_t byte = 0;
    EXPECT_EQ(session.Read(&byte, 1), 0) << "a read after the close";
    EXPECT_TRUE(session.Open()) << "the port opens again";
}

}  // namespace
}  // namespace nyq
