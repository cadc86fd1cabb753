// SPDX-License-Identifier: MIT
// The portable parts of the platform layer: the system's mutexes and threads, the read-timeout
// arithmetic that the emulating backends share, and the line settings every backend takes alike.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/line_settings.h"
#include "platform/mode_definition.h"
#include "platform/platform.h"
#include "platform/read_timer.h"

namespace nyq::platform {
namespace {

// Tests the system's mutex, threads and clock in real time, and the timeout and line-setting rules
// on fixed tables that need no device. The first three tests take their objects from OsPlatform()
// and start a second thread where ownership or identity matters. The table tests walk a local
// array of cases, and a failing check prints the row it came from. No test depends on another
// having run.
TEST(OsMutex, IsRecursiveForItsOwnerAndTimedForOthers) {
    auto mutex = OsPlatform().NewMutex();
    ASSERT_NE(mutex, nullptr);
    ASSERT_TRUE(mutex->Lock(kWaitForever));
    ASSERT_TRUE(mutex->Lock(0));
    ASSERT_TRUE(mutex->Lock(10));

    // Both flags start true, so the EXPECT_FALSE checks pass only if the other thread's Lock calls
    // really returned false.
    std::atomic<bool> tryOnly{true};
    std::atomic<bool> timed{true};
    std::chrono::steady_clock::duration waited{};
    std::thread other([&] {
        tryOnly = mutex->Lock(0);
        const auto start = std::chrono::steady_clock::now();
        timed = mutex->Lock(60);
        waited = std::chrono::steady_clock::now() - start;
    });
    // The join comes before the checks because waited is a plain variable, which may be read only
    // once the writing thread has ended.
    other.join();
    EXPECT_FALSE(tryOnly);
    EXPECT_FALSE(timed);
    // The bound leaves 5 ms of slack under the 60 ms asked for; a Lock that gave up at once would
    // still fail it.
    EXPECT_GE(waited, std::chrono::milliseconds(55));

    // Released as often as taken, the mutex is free for another thread.
    mutex->Unlock();
    mutex->Unlock();
    mutex->Unlock();
    std::thread taker([&] {
        // The flag is false from the timed-out attempt above, so a true afterwards can only come
        // from this Lock.
        timed = mutex->Lock(1000);
        if (timed) {
            mutex->Unlock();
        }
    });
    taker.join();
    EXPECT_TRUE(timed);
}

// Runs on the started thread and writes that thread's id through the pointer, so the caller's
// uint64_t must outlive the thread.
void StoreThreadId(void* argument) {
    *static_cast<uint64_t*>(argument) = OsPlatform().CurrentThreadId();
}

TEST(OsThread, RunsTheEntryWithItsArgumentAndKnowsItsId) {
    uint64_t seen = 0;
    auto thread = OsPlatform().StartThread(&StoreThreadId, &seen);
    ASSERT_NE(thread, nullptr);
    // Joining first makes the plain variable readable here and guarantees that the entry has
    // stored its id.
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

// Builds the read half of the timeouts, in milliseconds; the remaining fields keep the defaults of
// CommTimeouts.
CommTimeouts Read(uint32_t interval, uint32_t multiplier, uint32_t constant) {
    CommTimeouts t;
    t.readIntervalTimeout = interval;
    t.readTotalTimeoutMultiplier = multiplier;
    t.readTotalTimeoutConstant = constant;
    return t;
}

// The total deadline is start + multiplier * requested + constant, here 1000 + 10 * 5 + 100 =
// 1150, however many bytes have come. The interval deadline is last byte + interval and counts
// only after a first byte: 1005 + 30 = 1035 beats 1150, while 1100 + 500 = 1600 loses to it. With
// interval and multiplier both at kMaxTimeout the multiplier is not multiplied: the wait ends at
// 1000 + 200 = 1200, or at once when a byte is there.
TEST(ReadTimer, SpendsTheWin32Timeouts) {
    constexpr uint64_t kNone = ReadTimer::kNoDeadline;
    const struct {
        const char* what;
        CommTimeouts timeouts;
        uint32_t requested;
        uint32_t received;
        // Clock time of the newest byte, on the same scale as the start; it is 0 in the rows that
        // have received nothing.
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
        // Each read starts at clock time 1000, from which the deadlines in the table are counted.
        const ReadTimer timer(c.timeouts, c.requested, 1000);
        EXPECT_EQ(timer.Deadline(c.received, c.lastByte), c.deadline) << c.what;
        EXPECT_EQ(timer.ReturnsWithWhatIsThere(c.received), c.returnsAtOnce) << c.what;
    }
}

// Windows refuses 1.5 stop bits with 6 to 8 data bits and 2 stop bits with 5; so does every backend.
TEST(LineSettings, SupportedAreTheFormatsWindowsTakes) {
    const struct {
        uint32_t baud;
        int dataBits;
        StopBits stopBits;
        bool supported;
    } cases[] = {
        {9600, 8, StopBits::kOne, true},         {9600, 5, StopBits::kOne, true},
        {9600, 5, StopBits::kOneAndHalf, true},  {9600, 6, StopBits::kOneAndHalf, false},
        {9600, 7, StopBits::kOneAndHalf, false}, {9600, 8, StopBits::kOneAndHalf, false},
        {9600, 5, StopBits::kTwo, false},        {9600, 6, StopBits::kTwo, true},
        {9600, 8, StopBits::kTwo, true},         {9600, 4, StopBits::kOne, false},
        {9600, 9, StopBits::kOne, false},        {0, 8, StopBits::kOne, false},
    };
    for (const auto& c : cases) {
        // Parity and flow control stay at their defaults, so a row's result depends only on its
        // rate, data bits and stop bits.
        LineSettings settings;
        settings.baudRate = c.baud;
        settings.dataBits = c.dataBits;
        settings.stopBits = c.stopBits;
        EXPECT_EQ(IsSupported(settings), c.supported)
            << c.baud << " baud, " << c.dataBits << " data bits, stop bits " << static_cast<int>(c.stopBits);
    }
}

// The definition the Win32 backend hands to BuildCommDCBA.
TEST(ModeDefinition, WritesEveryFieldInTheModeCommandSyntax) {
    // The order is rate, parity letter, data bits and stop bits, then x for XON/XOFF or p for
    // hardware flow control; without flow control nothing follows the stop bits.
    const struct {
        LineSettings settings;
        const char* text;
    } cases[] = {
        {{115200, Parity::kNone, 8, StopBits::kOne, FlowControl::kNone}, "115200,n,8,1"},
        {{9600, Parity::kEven, 7, StopBits::kTwo, FlowControl::kXonXoff}, "9600,e,7,2,x"},
        {{1200, Parity::kMark, 5, StopBits::kOneAndHalf, FlowControl::kNone}, "1200,m,5,1.5"},
        {{300, Parity::kSpace, 6, StopBits::kOne, FlowControl::kHardware}, "300,s,6,1,p"},
        {{921600, Parity::kOdd, 8, StopBits::kOne, FlowControl::kNone}, "921600,o,8,1"},
    };
    for (const auto& c : cases) {
        char text[kModeDefinitionSize];
        ASSERT_TRUE(FormatModeDefinition(c.settings, text)) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    LineSettings unknown;
    unknown.parity = static_cast<Parity>(9);
    // The buffer starts with text in it, so the last check shows that a refused definition does
    // not leave old content for the caller to use.
    char text[kModeDefinitionSize] = "left over";
    EXPECT_FALSE(FormatModeDefinition(unknown, text));
    EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace nyq::platform
