// The portable parts of the platform layer: the system's mutexes and threads, the read-timeout
// arithmetic that the emulating backends share, and the definition-string parser.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/line_definition.h"
#include "platform/platform.h"
#include "platform/read_timer.h"

namespace nyq::platform {
namespace {

TEST(OsMutex, IsRecursiveForItsOwnerAndTimedForOthers) {
    auto mutex = OsPlatform().NewMutex();
    ASSERT_NE(mutex, nullptr);
    ASSERT_TRUE(mutex->Lock(kWaitForever));
    ASSERT_TRUE(mutex->Lock(0));
    ASSERT_TRUE(mutex->Lock(10));

    std::atomic<bool> tryOnly{true};
    std::atomic<bool> timed{true};
    std::chrono::steady_clock::duration waited{};
    std::thread other([&] {
        tryOnly = mutex->Lock(0);
        const auto start = std::chrono::steady_clock::now();
        timed = mutex->Lock(60);
        waited = std::chrono::steady_clock::now() - start;
    });
    other.join();
    EXPECT_FALSE(tryOnly);
    EXPECT_FALSE(timed);
    EXPECT_GE(waited, std::chrono::milliseconds(55));

    // Released as often as taken, the mutex is free for another thread.
    mutex->Unlock();
    mutex->Unlock();
    mutex->Unlock();
    std::thread taker([&] {
        timed = mutex->Lock(1000);
        if (timed) {
            mutex->Unlock();
        }
    });
    taker.join();
    EXPECT_TRUE(timed);
}

void StoreThreadId(void* argument) {
    *static_cast<uint64_t*>(argument) = OsPlatform().CurrentThreadId();
}

TEST(OsThread, RunsTheEntryWithItsArgumentAndKnowsItsId) {
    uint64_t seen = 0;
    auto thread = OsPlatform().StartThread(&StoreThreadId, &seen);
    ASSERT_NE(thread, nullptr);
    thread->Join();
    EXPECT_EQ(seen, thread->Id());
    EXPECT_NE(seen, OsPlatform().CurrentThreadId());
}

TEST(OsClock, SleepsAtLeastAsLongAsAsked) {
    Clock& clock = OsPlatform().GetClock();
    const uint64_t before = clock.NowMs();
    clock.SleepMs(20);
    EXPECT_GE(clock.NowMs() - before, 19u);
}

CommTimeouts Read(uint32_t interval, uint32_t multiplier, uint32_t constant) {
    CommTimeouts t;
    t.readIntervalTimeout = interval;
    t.readTotalTimeoutMultiplier = multiplier;
    t.readTotalTimeoutConstant = constant;
    return t;
}

TEST(ReadTimer, SpendsTheWin32Timeouts) {
    constexpr uint64_t kNone = ReadTimer::kNoDeadline;
    const struct {
        const char* what;
        CommTimeouts timeouts;
        uint32_t requested;
        uint32_t received;
        uint64_t lastByte;
        uint64_t deadline;
        bool returnsAtOnce;
    } cases[] = {
        {"total only", Read(0, 10, 100), 5, 0, 0, 1150, false},
        {"total with bytes", Read(0, 10, 100), 5, 3, 1120, 1150, false},
        {"interval not before a byte", Read(30, 0, 0), 5, 0, 0, kNone, false},
        {"interval after a byte", Read(30, 0, 0), 5, 2, 1010, 1040, false},
        {"interval ends before total", Read(30, 10, 100), 5, 1, 1005, 1035, false},
        {"total ends before interval", Read(500, 10, 100), 5, 1, 1100, 1150, false},
        {"nothing set waits for all", Read(0, 0, 0), 5, 4, 1300, kNone, false},
        {"non-blocking", Read(kMaxTimeout, 0, 0), 5, 0, 0, kNone, true},
        {"first bytes, none yet", Read(kMaxTimeout, kMaxTimeout, 200), 5, 0, 0, 1200, false},
        {"first bytes, some", Read(kMaxTimeout, kMaxTimeout, 200), 5, 1, 1050, 1200, true},
        {"max interval is no interval", Read(kMaxTimeout, 0, 100), 5, 1, 1050, 1100, false},
    };
    for (const auto& c : cases) {
        const ReadTimer timer(c.timeouts, c.requested, 1000);
        EXPECT_EQ(timer.Deadline(c.received, c.lastByte), c.deadline) << c.what;
        EXPECT_EQ(timer.ReturnsWithWhatIsThere(c.received), c.returnsAtOnce) << c.what;
    }
}

TEST(LineDefinition, ReadsTheModeCommandSyntax) {
    const struct {
        const char* text;
        uint32_t baud;
        Parity parity;
        int dataBits;
        StopBits stopBits;
        FlowControl flow;
    } cases[] = {
        {"115200,n,8,1", 115200, Parity::kNone, 8, StopBits::kOne, FlowControl::kNone},
        {"9600,e,7,2,x", 9600, Parity::kEven, 7, StopBits::kTwo, FlowControl::kXonXoff},
        {"1200,m,5,1.5", 1200, Parity::kMark, 5, StopBits::kOneAndHalf, FlowControl::kNone},
        {"300,S,6,1,P", 300, Parity::kSpace, 6, StopBits::kOne, FlowControl::kHardware},
        {"100,o,8,1", 100, Parity::kOdd, 8, StopBits::kOne, FlowControl::kNone},
        {"96,n,8,1", 9600, Parity::kNone, 8, StopBits::kOne, FlowControl::kNone},
        {"19, n, 8, 1", 19200, Parity::kNone, 8, StopBits::kOne, FlowControl::kNone},
        {"921600,n,8,1", 921600, Parity::kNone, 8, StopBits::kOne, FlowControl::kNone},
    };
    for (const auto& c : cases) {
        LineDefinition d;
        ASSERT_TRUE(ParseLineDefinition(c.text, &d)) << c.text;
        EXPECT_EQ(d.baudRate, c.baud) << c.text;
        EXPECT_EQ(d.parity, c.parity) << c.text;
        EXPECT_EQ(d.dataBits, c.dataBits) << c.text;
        EXPECT_EQ(d.stopBits, c.stopBits) << c.text;
        EXPECT_EQ(d.flowControl, c.flow) << c.text;
    }
}

TEST(LineDefinition, RefusesAnythingElseAndLeavesTheOutputAlone) {
    for (const char* text : {"", "9600", "9600,n,8", "9600,q,8,1", "9600,n,9,1", "9600,n,4,1", "9600,n,8,3",
                             "9600,n,8,1,z", "9600,n,8,1,x,x", "0,n,8,1", "x9600,n,8,1", "9600,nn,8,1",
                             "9600,n,8,1.0", "-9600,n,8,1", "9600,,8,1"}) {
        LineDefinition d;
        d.baudRate = 4242;
        EXPECT_FALSE(ParseLineDefinition(text, &d)) << text;
        EXPECT_EQ(d.baudRate, 4242u) << text;
    }
    LineDefinition d;
    EXPECT_FALSE(ParseLineDefinition(nullptr, &d));
}

}  // namespace
}  // namespace nyq::platform
