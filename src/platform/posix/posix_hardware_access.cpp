// SPDX-License-Identifier: MIT
// POSIX systems have no TVicHW32: the hardware access there never opens, so that NYQOpenPS2 returns
// null unless a simulated controller has been put in place.
#include <new>

#include "platform/hardware_access.h"

namespace nyq::platform {
namespace {

class NoHardwareAccess final : public HardwareAccess {
  public:
    HardwareHandle OpenTVicHW32(HardwareHandle /*reserved*/, const char* /*serviceName*/,
                                const char* /*deviceName*/) override {
        return nullptr;
    }
    void CloseTVicHW32(HardwareHandle /*handle*/) override {}
    void HookKeyboard(HardwareHandle /*handle*/, ScanCodeHook /*hook*/) override {}
    void UnhookKeyboard(HardwareHandle /*handle*/) override {}
    void SetHardAccess(HardwareHandle /*handle*/, bool /*hardAccess*/) override {}
    void PutScanCode(HardwareHandle /*handle*/, uint8_t /*code*/) override {}
    uint8_t GetScanCode(HardwareHandle /*handle*/) override { return 0; }
    uint8_t GetPortByte(HardwareHandle /*handle*/, uint16_t /*port*/) override { return 0xFF; }
    void SetPortByte(HardwareHandle /*handle*/, uint16_t /*port*/, uint8_t /*value*/) override {}
};

}  // namespace

std::unique_ptr<HardwareAccess> NewOsHardwareAccess() {
    return std::unique_ptr<HardwareAccess>(new (std::nothrow) NoHardwareAccess());
}

}  // namespace nyq::platform
