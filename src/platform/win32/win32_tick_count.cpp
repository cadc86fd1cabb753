// SPDX-License-Identifier: MIT
#include "platform/win32/win32_tick_count.h"

#include <atomic>
#include <cstring>

#include "platform/tick_extension.h"
#include "platform/win32/win32_module_api.h"

namespace nyq::platform::win32 {
namespace {

using TickCount64Function = ULONGLONG(__stdcall*)();

// GetTickCount64 of kernel32, or null where it has none. kernel32 stays loaded in every process for
// as long as it runs, so the address stays good.
TickCount64Function FindTickCount64() {
    const HINSTANCE kernel = GetModuleHandleA("kernel32.dll");
    const ProcAddress address = kernel != nullptr ? GetProcAddress(kernel, "GetTickCount64") : nullptr;
    TickCount64Function function = nullptr;
    static_assert(sizeof function == sizeof address, "function pointers have one size");
    std::memcpy(&function, &address, sizeof address);
    return function;
}

// Looked up on first use; threads that look at once find the same. No function-local static: the
// thread library's own timed waits come here too (below), and a guarded initialisation would wait on it.
std::atomic<bool> lookedUp{false};
std::atomic<TickCount64Function> tickCount64{nullptr};
std::atomic<bool> fallbackChosen{false};
TickExtension extension;

ULONGLONG __stdcall RuntimeTickCount64() {
    return TickCount64();
}

}  // namespace

uint64_t TickCount64() {
    if (!lookedUp.load(std::memory_order_acquire)) {
        tickCount64.store(FindTickCount64(), std::memory_order_relaxed);
        lookedUp.store(true, std::memory_order_release);
    }
    const TickCount64Function function = tickCount64.load(std::memory_order_relaxed);
    if (function != nullptr && !fallbackChosen.load(std::memory_order_relaxed)) {
        return function();
    }
    return extension.Extend(GetTickCount());
}

void UseTickCountFallback(bool fallback) {
    fallbackChosen.store(fallback);
}

}  // namespace nyq::platform::win32

// The MinGW runtime's thread library (winpthreads, linked in) calls GetTickCount64 through its import
// slot. Defining that slot here, in the object that every user of the platform's clock links, points
// the runtime at TickCount64 and keeps GetTickCount64 out of the import table; code that called
// GetTickCount64 directly would now fail to link, with the slot defined twice.
extern "C" {
#if defined(__i386__)
__attribute__((used)) nyq::platform::win32::ULONGLONG(__stdcall* nyqRuntimeGetTickCount64)() __asm__(
    "__imp__GetTickCount64@0") = &nyq::platform::win32::RuntimeTickCount64;
#else
__attribute__((used)) nyq::platform::win32::ULONGLONG(__stdcall* nyqRuntimeGetTickCount64)() __asm__(
    "__imp_GetTickCount64") = &nyq::platform::win32::RuntimeTickCount64;
#endif
}
