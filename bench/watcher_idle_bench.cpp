// SPDX-License-Identifier: MIT
// An idle card-event watcher: a session with a registered callback on a silent, ready reader, on a
// simulated line in real time and on a pseudo-terminal through the POSIX backend. While the host does
// nothing, the watcher probes and sleeps in its cycles; the share of one CPU that the whole process
// spends meanwhile should stay near zero (below 0.1 %), since the watcher blocks in its reads and sleeps
// rather than polling.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "NYQLib.h"
#include "process_cpu_time.h"
#include "session/reader_open.h"
#include "sim_platform.h"
#include "sim_serial_line.h"
#include "support/pty_reader.h"

namespace nyq {
namespace {

constexpr auto kIdleStretch = std::chrono::seconds(1);

void NYQ_CALLBACK CountEvent(NYQHandle /*reader*/, int /*event*/, NYQParam param) {
    reinterpret_cast<std::atomic<int>*>(param)->fetch_add(1);  // NOLINT(performance-no-int-to-ptr)
}

// The share of one CPU that the process spends while the watcher of `reader` idles.
void MeasureIdleWatcher(benchmark::State& state, NYQHandle reader) {
    if (reader == nullptr) {
        state.SkipWithError("the session did not open");
        return;
    }
    std::atomic<int> events{0};
    if (NYQRegisterISR(reader, CountEvent, reinterpret_cast<NYQParam>(&events)) != 1) {
        state.SkipWithError("the callback was not registered");
        NYQClose(reader);
        return;
    }
    double cpuSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const double cpuBefore = bench::ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kIdleStretch);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
        cpuSeconds += bench::ProcessCpuSeconds() - cpuBefore;
        wallSeconds += wall.count();
        state.SetIterationTime(wall.count());
    }
    NYQUnRegisterISR(reader);
    NYQClose(reader);
    state.counters["cpu_share_percent"] = wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0.0;
    state.counters["events"] = events.load();
}

void BM_IdleWatcherCpuShare(benchmark::State& state) {
    sim::SimPlatform platform;  // the system's clock: the watcher's waits are real
    std::shared_ptr<sim::SimSerialLine> line = platform.AttachNewLine(3);
    line->SetCts(true);
    MeasureIdleWatcher(state, ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, 1000, platform)));
}

void BM_IdleWatcherCpuShareOnPty(benchmark::State& state) {
    bench::PtyReader reader;
    bench::PtyPlatform platform(reader.SlavePath());
    MeasureIdleWatcher(state, reader.IsOpen()
                                  ? ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, 1000, platform))
                                  : nullptr);
}

BENCHMARK(BM_IdleWatcherCpuShare)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWatcherCpuShareOnPty)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nyq
