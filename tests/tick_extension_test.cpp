// SPDX-License-Identifier: MIT
// The 64-bit count made from a 32-bit tick counter: it carries on across the counter's wrap, and a
// reading handed in late by another thread never takes it back or for a wrap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/tick_extension.h"

namespace nyq::testing {
namespace {

constexpr uint64_t kWrap = 0x100000000ull;

struct Readings {
    const char* name;
    std::vector<uint32_t> ticks;
    std::vector<uint64_t> counts;
};

const Readings kReadings[] = {
    {"FirstReadingStandsAsItIs", {0xFFFFFF00u, 0xFFFFFF10u}, {0xFFFFFF00u, 0xFFFFFF10u}},
    {"WrapAddsTheCounterRange",
     {0xFFFFFFF0u, 0x00000010u, 0x00000020u},
     {0xFFFFFFF0u, kWrap + 0x10, kWrap + 0x20}},
    // Each step below half the counter's range: read often enough.
    {"TwoWrapsReadInTime",
     {0x10u, 0x70000000u, 0xE0000000u, 0x50000000u, 0xC0000000u, 0x30000000u},
     {0x10u, 0x70000000u, 0xE0000000u, kWrap + 0x50000000, kWrap + 0xC0000000, 2 * kWrap + 0x30000000}},
    {"LateReadingGivesTheLastCount", {1000u, 1500u, 1490u, 1501u}, {1000u, 1500u, 1500u, 1501u}},
    {"LateReadingJustBeforeTheWrap", {0x00000005u, 0xFFFFFFF0u, 0x00000006u}, {0x5u, 0x5u, 0x6u}},
};

class TickExtensionReadings : public ::testing::TestWithParam<Readings> {};

TEST_P(TickExtensionReadings, GiveTheseCounts) {
    platform::TickExtension extension;
    std::vector<uint64_t> counts;
    for (const uint32_t ticks : GetParam().ticks) {
        counts.push_back(extension.Extend(ticks));
    }
    EXPECT_EQ(counts, GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(TickExtension, TickExtensionReadings, ::testing::ValuesIn(kReadings),
                         [](const ::testing::TestParamInfo<Readings>& info) { return info.param.name; });

// Threads that each read a shared counter and hand their readings in, some late, across a wrap: every
// thread sees a count that never goes back, and the last count is the counter's last value plus the wrap.
TEST(TickExtension, ThreadsAcrossAWrapNeverSeeTheCountGoBack) {
    platform::TickExtension extension;
    std::atomic<uint32_t> counter{0xFFFF0000u};
    std::atomic<bool> wentBack{false};
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            uint64_t last = 0;
            for (int i = 0; i < 40000; ++i) {
                const uint64_t count = extension.Extend(counter.fetch_add(1));
                if (count < last) {
                    wentBack = true;
                }
                last = count;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(wentBack.load());
    EXPECT_EQ(extension.Extend(counter.load()), kWrap + counter.load());
}

}  // namespace
}  // namespace nyq::testing
