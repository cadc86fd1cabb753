// SPDX-License-Identifier: MIT
// Access to the PC's keyboard controller: its two I/O ports and the stream of scan codes that it
// delivers, as the hardware-access library TVicHW32 offers them. This is a table of its own beside the
// serial platform, with exactly the calls that the PS/2 channel makes; each backend provides one (on
// Windows the system's TVicHW32.dll loaded at run time, elsewhere none), and the simulated keyboard
// controller of the test harness is another.
#pragma once

#include <cstdint>
#include <memory>

#include "NYQLib.h"

// The hook's calling convention: the Windows standard one, as the library's own exports use.
#define NYQ_HARDWARE_CALL NYQ_API

namespace nyq::platform {

// The hardware-access library's handle, opaque to the library.
using HardwareHandle = void*;

// Called once for every scan code, the code in the low 8 bits of its argument.
using ScanCodeHook = void(NYQ_HARDWARE_CALL*)(uint32_t code);

// The keyboard controller's data port (bytes to the device in the keyboard line) and status port.
constexpr uint16_t kKeyboardDataPort = 0x60;
constexpr uint16_t kKeyboardStatusPort = 0x64;
// Status bit: the controller's input buffer is full and takes no byte yet.
constexpr uint8_t kInputBufferFull = 0x02;

// The arguments with which the channel opens the hardware-access library.
constexpr char kHardwareServiceName[] = "TVICHW32";
constexpr char kHardwareDeviceName[] = "TVicDevice0";

class HardwareAccess {
  public:
    HardwareAccess() = default;
    HardwareAccess(const HardwareAccess&) = delete;
    HardwareAccess& operator=(const HardwareAccess&) = delete;
    virtual ~HardwareAccess() = default;

    // Null when the library cannot be opened (on Windows also when TVicHW32.dll or one of its calls
    // is missing).
    virtual HardwareHandle OpenTVicHW32(HardwareHandle reserved, const char* serviceName,
                                        const char* deviceName) = 0;
    virtual void CloseTVicHW32(HardwareHandle handle) = 0;
    // From then on `hook` is called for every scan code that the controller delivers.
    virtual void HookKeyboard(HardwareHandle handle, ScanCodeHook hook) = 0;
    virtual void UnhookKeyboard(HardwareHandle handle) = 0;
    virtual void SetHardAccess(HardwareHandle handle, bool hardAccess) = 0;
    virtual void PutScanCode(HardwareHandle handle, uint8_t code) = 0;
    virtual uint8_t GetScanCode(HardwareHandle handle) = 0;
    virtual uint8_t GetPortByte(HardwareHandle handle, uint16_t port) = 0;
    virtual void SetPortByte(HardwareHandle handle, uint16_t port, uint8_t value) = 0;
};

// A new hardware access of the system the library was built for; each channel has its own.
std::unique_ptr<HardwareAccess> NewOsHardwareAccess();

}  // namespace nyq::platform
