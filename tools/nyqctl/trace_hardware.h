// SPDX-License-Identifier: MIT
// --trace on the PS/2 line: a hardware access that hands every call to the one below it (the system's
// TVicHW32, or the simulated keyboard controller) and writes what the channel does with the keyboard
// controller to the trace: the opening and hooking of the hardware access, every byte written to a
// port, and each change of the status port's input-buffer flag (not each of the many reads that wait
// on it). The codes that the controller delivers reach the library's keyboard hook directly, as they do
// without the trace, so they show in the command's result rather than here.
#pragma once

#include <cstdint>

#include "platform/hardware_access.h"
#include "trace_log.h"

namespace nyq::tool {

class TraceHardware final : public platform::HardwareAccess {
  public:
    // `below` and `log` must outlive this hardware access.
    TraceHardware(platform::HardwareAccess& below, TraceLog& log) : below(below), log(log) {}

    platform::HardwareHandle OpenTVicHW32(platform::HardwareHandle reserved, const char* serviceName,
                                          const char* deviceName) override;
    void CloseTVicHW32(platform::HardwareHandle handle) override;
    void HookKeyboard(platform::HardwareHandle handle, platform::ScanCodeHook hook) override;
    void UnhookKeyboard(platform::HardwareHandle handle) override;
    void SetHardAccess(platform::HardwareHandle handle, bool hardAccess) override;
    void PutScanCode(platform::HardwareHandle handle, uint8_t code) override;
    uint8_t GetScanCode(platform::HardwareHandle handle) override;
    uint8_t GetPortByte(platform::HardwareHandle handle, uint16_t port) override;
    void SetPortByte(platform::HardwareHandle handle, uint16_t port, uint8_t value) override;

  private:
    platform::HardwareAccess& below;
    TraceLog& log;
    int lastInputFull = -1;  // the input-buffer flag last read, -1 before the first read
};

}  // namespace nyq::tool
