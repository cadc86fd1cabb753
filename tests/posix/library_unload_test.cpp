// SPDX-License-Identifier: MIT
// A host that loads the shared library at run time and unloads it right after NYQClose, while a
// readiness callback of the closed session still runs on the watcher thread (plug-in hosts do this):
// the close returns at once with the port free, and the process outlives the watcher's return from the
// callback into the library's code, which stays mapped (the library is linked not to be unloaded).
// Real time: the library's 1500 ms waits at open and close included.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "NYQLib.h"
#include "posix/supervised_thread.h"
#include "pty/pseudo_terminal.h"
#include "support/eventually.h"

namespace nyq {
namespace {

using std::chrono::milliseconds;

// The library as a host reaches it: its exports looked up by name.
struct LoadedLibrary {
    void* handle = nullptr;
    decltype(&::NYQOpen) open = nullptr;
    decltype(&::NYQClose) close = nullptr;
    decltype(&::NYQRegisterISR) registerIsr = nullptr;

    bool Load() {
        handle = dlopen(NYQ_SHARED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return false;
        }
        open = reinterpret_cast<decltype(open)>(dlsym(handle, "NYQOpen"));
        close = reinterpret_cast<decltype(close)>(dlsym(handle, "NYQClose"));
        registerIsr = reinterpret_cast<decltype(registerIsr)>(dlsym(handle, "NYQRegisterISR"));
        return open != nullptr && close != nullptr && registerIsr != nullptr;
    }
};

// A readiness callback that runs until the test lets it return (at most this long).
constexpr auto kCallbackLimit = std::chrono::seconds(20);

struct SlowCallback {
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
    std::atomic<bool> returning{false};

    static void NYQ_CALLBACK Run(NYQHandle /*reader*/, int event, NYQParam param) {
        auto* self = reinterpret_cast<SlowCallback*>(param);  // NOLINT(performance-no-int-to-ptr)
        if (self->calls.fetch_add(1) != 0 || event != NYQ_EVENT_STATUS) {
            return;
        }
        (void)testing::EventuallyTrue([self] { return self->release.load(); }, kCallbackLimit);
        self->returning = true;
    }
};

TEST(LibraryUnload, AfterCloseWhileACallbackRunsTheProcessGoesOnAndThePortIsFree) {
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    sim::ModemLineState lines;
    lines.SetInputs(TIOCM_CTS);
    SlowCallback slow;
    std::string whyNot;
    const bool ran = testing::RunWithModemLines(
        lines,
        [&] {
            LoadedLibrary library;
            ASSERT_TRUE(library.Load()) << dlerror();
            const NYQHandle reader = library.open(pty.SlavePath().c_str(), 9600, NYQ_PARITY_NONE, 300);
            ASSERT_NE(reader, nullptr);
            ASSERT_EQ(library.registerIsr(reader, &SlowCallback::Run, reinterpret_cast<NYQParam>(&slow)), 1);
            ASSERT_TRUE(testing::EventuallyTrue([&] { return slow.calls.load() > 0; }));

            EXPECT_EQ(library.close(reader), 1);
            EXPECT_FALSE(slow.returning.load()) << "the close waited for the callback";

            // The port is free as soon as the close has returned: a new session opens it.
            const NYQHandle reopened = library.open(pty.SlavePath().c_str(), 9600, NYQ_PARITY_NONE, 300);
            EXPECT_NE(reopened, nullptr) << "the port is still held";
            if (reopened != nullptr) {
                EXPECT_EQ(library.close(reopened), 1);
            }

            EXPECT_FALSE(slow.returning.load());
            EXPECT_EQ(dlclose(library.handle), 0);
            // The watcher returns from the callback into the library and ends there.
            slow.release = true;
            ASSERT_TRUE(testing::EventuallyTrue([&] { return slow.returning.load(); }));
            std::this_thread::sleep_for(milliseconds(300));
            EXPECT_EQ(slow.calls.load(), 1) << "a callback after the close";
        },
        &whyNot);
    if (!ran) {
        GTEST_SKIP() << whyNot;
    }
}

}  // namespace
}  // namespace nyq
