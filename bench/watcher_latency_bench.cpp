// SPDX-License-Identifier: MIT
// Command latency over a pseudo-terminal through the POSIX backend, with and without a registered
// card-event watcher, against a reader that answers at once. Commands come at random moments up to
// 300 ms apart, so that they meet the watcher in every phase of its cycle, or back to back. A probe
// that waits for the reader's byte gives the port up as soon as a command comes, so the percentiles with
// a watcher should stay within a few milliseconds of those without one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "session/reader_open.h"
#include "support/pty_reader.h"

namespace nyq {
namespace {

// Command 5: an empty frame and a status answer.
constexpr unsigned int kStatusCommand = 5;

void NYQ_CALLBACK IgnoreEvent(NYQHandle /*reader*/, int /*event*/, NYQParam /*param*/) {}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Arguments: whether a watcher is registered, and the longest pause between commands in milliseconds.
void BM_CommandLatencyOnPty(benchmark::State& state) {
    const bool watcher = state.range(0) != 0;
    const auto longestGapMs = static_cast<int>(state.range(1));
    bench::PtyReader reader;
    bench::PtyPlatform platform(reader.SlavePath());
    const NYQHandle handle =
        reader.IsOpen() ? ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, 1000, platform)) : nullptr;
    if (handle == nullptr) {
        state.SkipWithError("no session on a pty");
        return;
    }
    if (watcher && NYQRegisterISR(handle, IgnoreEvent, 0) != 1) {
        state.SkipWithError("the callback was not registered");
        NYQClose(handle);
        return;
    }
    std::mt19937 random(9);
    std::uniform_int_distribution<int> gapMs(0, longestGapMs);
    std::vector<double> latenciesMs;
    int failures = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
        std::array<unsigned char, 2> output{};
        const auto start = std::chrono::steady_clock::now();
        failures += NYQControl(handle, kStatusCommand, nullptr, output.data()) == 1 ? 0 : 1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        latenciesMs.push_back(took.count() * 1000.0);
        state.SetIterationTime(took.count());
    }
    NYQClose(handle);
    state.counters["p50_ms"] = Percentile(latenciesMs, 0.50);
    state.counters["p90_ms"] = Percentile(latenciesMs, 0.90);
    state.counters["p99_ms"] = Percentile(latenciesMs, 0.99);
    state.counters["max_ms"] = Percentile(latenciesMs, 1.0);
    state.counters["failures"] = failures;
}

BENCHMARK(BM_CommandLatencyOnPty)
    ->ArgNames({"watcher", "gap_ms"})
    ->Args({0, 300})
    ->Args({1, 300})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nyq
