// SPDX-License-Identifier: MIT
// A host that unloads the DLL right after NYQClose while a readiness callback of the closed session
// still runs on the watcher thread, as plug-in hosts and runtimes that free their DLLs do: the close
// returns without waiting for the callback, the port opens again at once, and the process outlives the
// watcher's return from the callback into the DLL, which the thread keeps loaded until it has ended.
#include <atomic>

#include "export_checks.h"
#include "stopwatch.h"

namespace nyq::wintest {
namespace {

// The callback runs until the checks let it return, at most this long.
constexpr uint64_t kCallbackLimitMs = 20000;
constexpr uint64_t kEventWaitMs = 5000;

struct SlowCallback {
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
    std::atomic<bool> returning{false};
};

SlowCallback slow;

void NYQ_CALLBACK RunUntilReleased(NYQHandle /*reader*/, int event, NYQParam /*param*/) {
    if (slow.calls.fetch_add(1) != 0 || event != NYQ_EVENT_STATUS) {
        return;
    }
    const Stopwatch running;
    while (!slow.release.load() && running.ElapsedMs() < kCallbackLimitMs) {
        platform::win32::Sleep(10);
    }
    slow.returning = true;
}

bool WaitFor(const std::atomic<int>& counter) {
    const Stopwatch waiting;
    while (counter.load() == 0 && waiting.ElapsedMs() < kEventWaitMs) {
        platform::win32::Sleep(10);
    }
    return counter.load() != 0;
}

}  // namespace

void CheckUnloadBesideCallback(const TestOptions& options, CheckHarness& harness) {
    const platform::win32::HINSTANCE module = LoadLibraryA(options.dllPath);
    LibraryExports nyq;
    if (!harness.Check(module != nullptr, "LoadLibraryA loads the DLL again") ||
        !ResolveExports(module, harness, &nyq)) {
        return;
    }
    const char* port = options.portName;
    const NYQHandle reader = nyq.open(port, 9600, NYQ_PARITY_NONE, 300);
    if (!harness.Check(reader != nullptr, "NYQOpen(\"%s\") opens the port for the unload", port) ||
        !harness.Check(nyq.registerIsr(reader, &RunUntilReleased, 0) == 1, "a slow callback registers") ||
        !harness.Check(WaitFor(slow.calls), "the slow readiness callback runs")) {
        return;
    }
    harness.Check(nyq.close(reader) == 1, "NYQClose returns 1 while a readiness callback runs");
    harness.Check(!slow.returning.load(), "the close did not wait for the callback");
    const NYQHandle reopened = nyq.open(port, 9600, NYQ_PARITY_NONE, 300);
    harness.Check(reopened != nullptr, "the port opens again at once after the close");
    if (reopened != nullptr) {
        harness.Check(nyq.close(reopened) == 1, "the new session closes");
    }
    harness.Check(!slow.returning.load(), "the callback still runs when the DLL is freed");
    harness.Check(FreeLibrary(module) != 0, "FreeLibrary frees the DLL while the callback runs");
    slow.release = true;
    const Stopwatch ending;
    while (!slow.returning.load() && ending.ElapsedMs() < kEventWaitMs) {
        platform::win32::Sleep(10);
    }
    // The watcher returns from the callback into the DLL's code and ends there; a crash ends the program.
    platform::win32::Sleep(500);
    harness.Check(slow.returning.load() && slow.calls.load() == 1,
                  "the watcher returned from its callback into the freed DLL, and no callback followed");
}

}  // namespace nyq::wintest
