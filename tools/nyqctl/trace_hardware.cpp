// SPDX-License-Identifier: MIT
#include "trace_hardware.h"

#include "commands.h"

namespace nyq::tool {

platform::HardwareHandle TraceHardware::OpenTVicHW32(platform::HardwareHandle reserved,
                                                     const char* serviceName, const char* deviceName) {
    platform::HardwareHandle handle = below.OpenTVicHW32(reserved, serviceName, deviceName);
    log.Line(Format("ps2 open hardware access %s, %s%s", serviceName != nullptr ? serviceName : "(none)",
                    deviceName != nullptr ? deviceName : "(none)", handle != nullptr ? "" : ": refused"));
    return handle;
}

void TraceHardware::CloseTVicHW32(platform::HardwareHandle handle) {
    below.CloseTVicHW32(handle);
    log.Line("ps2 close hardware access");
}

void TraceHardware::HookKeyboard(platform::HardwareHandle handle, platform::ScanCodeHook hook) {
    below.HookKeyboard(handle, hook);
    log.Line("ps2 keyboard hooked: scan codes go to the library");
}

void TraceHardware::UnhookKeyboard(platform::HardwareHandle handle) {
    below.UnhookKeyboard(handle);
    log.Line("ps2 keyboard unhooked");
}

void TraceHardware::SetHardAccess(platform::HardwareHandle handle, bool hardAccess) {
    below.SetHardAccess(handle, hardAccess);
    log.Line(hardAccess ? "ps2 hard access on" : "ps2 hard access off");
}

void TraceHardware::PutScanCode(platform::HardwareHandle handle, uint8_t code) {
    below.PutScanCode(handle, code);
    log.Line(Format("ps2 scan code put: %02X", code));
}

uint8_t TraceHardware::GetScanCode(platform::HardwareHandle handle) {
    const uint8_t code = below.GetScanCode(handle);
    log.Line(Format("ps2 scan code taken: %02X", code));
    return code;
}

uint8_t TraceHardware::GetPortByte(platform::HardwareHandle handle, uint16_t port) {
    const uint8_t value = below.GetPortByte(handle, port);
    if (port != platform::kKeyboardStatusPort) {
        log.Line(Format("ps2 port %02Xh read: %02X", port, value));
        return value;
    }
    const int inputFull = (value & platform::kInputBufferFull) != 0 ? 1 : 0;
    if (inputFull != lastInputFull) {
        lastInputFull = inputFull;
        log.Line(inputFull == 1 ? "ps2 port 64h: input buffer full" : "ps2 port 64h: input buffer empty");
    }
    return value;
}

void TraceHardware::SetPortByte(platform::HardwareHandle handle, uint16_t port, uint8_t value) {
    below.SetPortByte(handle, port, value);
    log.Line(Format("ps2 port %02Xh write: %02X", port, value));
}

}  // namespace nyq::tool
