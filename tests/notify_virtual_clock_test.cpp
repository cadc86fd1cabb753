// SPDX-License-Identifier: MIT
// How threads share the virtual clock that the watcher's tests run on: the creating thread's sleeps
// move time, other threads' sleeps wait for it, and time moves on by itself when nobody drives it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "virtual_clock.h"

namespace nyq::sim {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// Waits in real time until `clock` has `count` paced sleepers.
bool WaitForSleepers(const VirtualClock& clock, size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (clock.PacedSleepers() != count) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(VirtualClockThreads, CreatorsSleepMovesTimeAtOnce) {
    VirtualClock clock;
    const uint64_t start = clock.NowUs();
    clock.SleepMs(1500);
    EXPECT_EQ(clock.NowUs(), start + 1500000);
    EXPECT_EQ(clock.PacedSleeps(), 0U);
}

TEST(VirtualClockThreads, OtherThreadsSleepWaitsUntilTimeIsDriven) {
    VirtualClock clock;
    clock.SetIdleGraceUs(60000000);  // no moving on by itself during this test
    const uint64_t start = clock.NowUs();
    auto slept = std::async(std::launch::async, [&] {
        clock.SleepMs(300);
        return clock.NowUs();
    });
    ASSERT_TRUE(WaitForSleepers(clock, 1));
    clock.AdvanceMs(200);
    EXPECT_EQ(slept.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock.SleepMs(100);
    ASSERT_EQ(slept.wait_for(kPatience), std::future_status::ready);
    EXPECT_GE(slept.get(), start + 300000);
}

TEST(VirtualClockThreads, UndrivenTimeMovesToTheEndOfThePacedSleepsAndNoFurther) {
    VirtualClock clock;
    const uint64_t start = clock.NowUs();
    std::thread sleeper([&] {
        clock.SleepMs(250);
        clock.SleepMs(50);
    });
    EXPECT_TRUE(clock.WaitForUs(start + 300000, 10000));
    sleeper.join();
    EXPECT_EQ(clock.NowUs(), start + 300000);
    EXPECT_EQ(clock.PacedSleeps(), 2U);
    EXPECT_EQ(clock.PacedSleepers(), 0U);
}

TEST(VirtualClockThreads, WaitingForTimeThatNobodyMovesGivesUp) {
    VirtualClock clock;
    EXPECT_FALSE(clock.WaitForUs(clock.NowUs() + 1, 20));
    EXPECT_TRUE(clock.WaitForUs(clock.NowUs(), 20));
}

TEST(VirtualClockThreads, ThreadThatDrivesMovesTimeAtOnce) {
    VirtualClock clock;
    const uint64_t start = clock.NowUs();
    std::thread driver([&] {
        clock.DriveFromThisThread();
        clock.SleepMs(400);
    });
    driver.join();
    EXPECT_EQ(clock.NowUs(), start + 400000);
    EXPECT_EQ(clock.PacedSleeps(), 0U);
}

}  // namespace
}  // namespace nyq::sim
