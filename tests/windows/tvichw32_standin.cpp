// SPDX-License-Identifier: MIT
// A stand-in TVicHW32.dll for the Windows test runs: the nine calls that NYQLib makes, exported under
// their plain names with the standard calling convention, driving the simulated keyboard controller
// with the PS/2 reader behind it in real time. A test fixture of the project's own; it knows only what
// the library expects of the calls.
//
// A few calls of its own (StandIn*) let the check program give the reader its behaviour and compare
// what it received; they act on the controller of the open handle. A call with a handle once that has
// been closed is counted for as long as the DLL stays loaded (StandInCallsAfterClose).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/hardware_access.h"
#include "platform/platform.h"
#include "ps2_controller.h"

namespace {

using nyq::platform::HardwareHandle;
using nyq::platform::ScanCodeHook;

// The controller of the open handle; the stand-in hands out one handle at a time.
nyq::sim::SimPs2Controller* controller = nullptr;
std::atomic<int> callsAfterClose{0};

nyq::sim::SimPs2Controller* ControllerOf(HardwareHandle handle) {
    if (controller == nullptr && handle != nullptr) {
        callsAfterClose.fetch_add(1);
    }
    return controller != nullptr && handle != nullptr ? controller : nullptr;
}

}  // namespace

extern "C" {

HardwareHandle __stdcall OpenTVicHW32(HardwareHandle reserved, const char* serviceName,
                                      const char* deviceName) {
    if (controller == nullptr) {
        controller = new (std::nothrow) nyq::sim::SimPs2Controller(nyq::platform::OsPlatform().GetClock());
    }
    if (controller == nullptr) {
        return nullptr;
    }
    return controller->OpenTVicHW32(reserved, serviceName, deviceName);
}

int __stdcall CloseTVicHW32(HardwareHandle handle) {
    if (ControllerOf(handle) == nullptr) {
        return 0;
    }
    controller->CloseTVicHW32(handle);
    delete controller;
    controller = nullptr;
    return 1;
}

int __stdcall HookKeyboard(HardwareHandle handle, ScanCodeHook hook) {
    if (ControllerOf(handle) == nullptr) {
        return 0;
    }
    controller->HookKeyboard(handle, hook);
    return 1;
}

int __stdcall UnhookKeyboard(HardwareHandle handle) {
    if (ControllerOf(handle) == nullptr) {
        return 0;
    }
    controller->UnhookKeyboard(handle);
    return 1;
}

int __stdcall SetHardAccess(HardwareHandle handle, int hardAccess) {
    if (ControllerOf(handle) == nullptr) {
        return 0;
    }
    controller->SetHardAccess(handle, hardAccess != 0);
    return 1;
}

int __stdcall PutScanCode(HardwareHandle handle, uint8_t code) {
    if (ControllerOf(handle) == nullptr) {
        return 0;
    }
    controller->PutScanCode(handle, code);
    return 1;
}

uint8_t __stdcall GetScanCode(HardwareHandle handle) {
    return ControllerOf(handle) != nullptr ? controller->GetScanCode(handle) : 0;
}

uint8_t __stdcall GetPortByte(HardwareHandle handle, uint32_t port) {
    return ControllerOf(handle) != nullptr ? controller->GetPortByte(handle, static_cast<uint16_t>(port))
                                           : 0xFF;
}

int __stdcall SetPortByte(HardwareHandle handle, uint32_t port, uint8_t value) {
    if (ControllerOf(handle) == nullptr) {
        return 0;
    }
    controller->SetPortByte(handle, static_cast<uint16_t>(port), value);
    return 1;
}

// The reader answers nothing from now on (nonzero) or again as usual (0).
void __stdcall StandInSetSilent(int silent) {
    if (controller != nullptr) {
        controller->Reader().behaviour.silent = silent != 0;
    }
}

// Copies the reader's 128-byte configuration word to `word`; 0 without an open handle.
int __stdcall StandInConfigWord(uint8_t* word) {
    if (controller == nullptr || word == nullptr) {
        return 0;
    }
    std::memcpy(word, controller->Reader().configWord.data(), controller->Reader().configWord.size());
    return 1;
}

// Copies up to `capacity` bytes of the image that the reader took to `image` and gives its whole size.
int __stdcall StandInImageTaken(uint8_t* image, int capacity) {
    if (controller == nullptr) {
        return 0;
    }
    const std::vector<uint8_t> taken = controller->Reader().ImageTaken();
    const size_t count = capacity > 0 ? std::min(taken.size(), static_cast<size_t>(capacity)) : 0;
    if (image != nullptr && count > 0) {
        std::memcpy(image, taken.data(), count);
    }
    return static_cast<int>(taken.size());
}

// The input buffer shows full on every status read (nonzero), as on a controller that hangs, or as
// usual again (0).
void __stdcall StandInSetInputStuck(int stuck) {
    if (controller != nullptr) {
        controller->SetInputStuck(stuck != 0);
    }
}

// Reads of the status port so far on the open handle.
int __stdcall StandInStatusReads() {
    return controller != nullptr ? controller->StatusReads() : 0;
}

// Calls that came with a handle after it had been closed, since the DLL was loaded.
int __stdcall StandInCallsAfterClose() {
    return callsAfterClose.load();
}

// Calls with another handle than the open one, and bytes written while the controller was busy.
int __stdcall StandInCallerFaults() {
    return controller != nullptr ? controller->CallsWithWrongHandle() + controller->BytesWrittenWhileFull()
                                 : 0;
}

}  // extern "C"
