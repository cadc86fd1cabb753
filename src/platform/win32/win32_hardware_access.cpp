// SPDX-License-Identifier: MIT
// The keyboard controller through TVicHW32.dll. The library does not import it: the DLL is loaded when
// a channel first opens, so that a host that never uses the PS/2 line runs without it, and it is
// looked for only where the system keeps libraries (the application's folder and System32, see
// win32_library_loading.h), so that a TVicHW32.dll planted beside a document or on the PATH is never run.
// Each channel holds its own reference to the DLL and gives it back when it closes or fails to open.
#include <new>

#include "platform/hardware_access.h"
#include "platform/win32/win32_library_loading.h"
#include "platform/win32/win32_module_api.h"

namespace nyq::platform {
namespace {

using win32::BOOL;
using win32::BYTE;
using win32::DWORD;
using win32::HANDLE;

// The nine calls as TVicHW32.dll exports them, all __stdcall, by their plain names.
using OpenFunction = HANDLE(__stdcall*)(HANDLE reserved, const char* serviceName, const char* deviceName);
using HandleFunction = BOOL(__stdcall*)(HANDLE handle);
using HookFunction = BOOL(__stdcall*)(HANDLE handle, ScanCodeHook hook);
using FlagFunction = BOOL(__stdcall*)(HANDLE handle, BOOL flag);
using PutScanCodeFunction = BOOL(__stdcall*)(HANDLE handle, BYTE code);
using GetScanCodeFunction = BYTE(__stdcall*)(HANDLE handle);
using GetPortFunction = BYTE(__stdcall*)(HANDLE handle, DWORD port);
using SetPortFunction = BOOL(__stdcall*)(HANDLE handle, DWORD port, BYTE value);

constexpr char kLibraryName[] = "TVicHW32.dll";

struct Calls {
    OpenFunction openTVicHW32 = nullptr;
    HandleFunction closeTVicHW32 = nullptr;
    HookFunction hookKeyboard = nullptr;
    HandleFunction unhookKeyboard = nullptr;
    FlagFunction setHardAccess = nullptr;
    PutScanCodeFunction putScanCode = nullptr;
    GetScanCodeFunction getScanCode = nullptr;
    GetPortFunction getPortByte = nullptr;
    SetPortFunction setPortByte = nullptr;
};

using win32::Resolve;

bool ResolveAll(win32::HINSTANCE module, Calls* calls) {
    return Resolve(module, "OpenTVicHW32", &calls->openTVicHW32) &&
           Resolve(module, "CloseTVicHW32", &calls->closeTVicHW32) &&
           Resolve(module, "HookKeyboard", &calls->hookKeyboard) &&
           Resolve(module, "UnhookKeyboard", &calls->unhookKeyboard) &&
           Resolve(module, "SetHardAccess", &calls->setHardAccess) &&
           Resolve(module, "PutScanCode", &calls->putScanCode) &&
           Resolve(module, "GetScanCode", &calls->getScanCode) &&
           Resolve(module, "GetPortByte", &calls->getPortByte) &&
           Resolve(module, "SetPortByte", &calls->setPortByte);
}

class Win32HardwareAccess final : public HardwareAccess {
  public:
    ~Win32HardwareAccess() override { Unload(); }

    HardwareHandle OpenTVicHW32(HardwareHandle reserved, const char* serviceName,
                                const char* deviceName) override {
        if (module == nullptr && !Load()) {
            return nullptr;
        }
        HardwareHandle handle = calls.openTVicHW32(reserved, serviceName, deviceName);
        if (handle == nullptr) {
            Unload();
        }
        return handle;
    }
    void CloseTVicHW32(HardwareHandle handle) override {
        if (module != nullptr) {
            calls.closeTVicHW32(handle);
            Unload();
        }
    }
    void HookKeyboard(HardwareHandle handle, ScanCodeHook hook) override {
        if (module != nullptr) {
            calls.hookKeyboard(handle, hook);
        }
    }
    void UnhookKeyboard(HardwareHandle handle) override {
        if (module != nullptr) {
            calls.unhookKeyboard(handle);
        }
    }
    void SetHardAccess(HardwareHandle handle, bool hardAccess) override {
        if (module != nullptr) {
            calls.setHardAccess(handle, hardAccess ? win32::kTrue : win32::kFalse);
        }
    }
    void PutScanCode(HardwareHandle handle, uint8_t code) override {
        if (module != nullptr) {
            calls.putScanCode(handle, code);
        }
    }
    uint8_t GetScanCode(HardwareHandle handle) override {
        return module != nullptr ? calls.getScanCode(handle) : 0;
    }
    uint8_t GetPortByte(HardwareHandle handle, uint16_t port) override {
        return module != nullptr ? calls.getPortByte(handle, port) : 0xFF;
    }
    void SetPortByte(HardwareHandle handle, uint16_t port, uint8_t value) override {
        if (module != nullptr) {
            calls.setPortByte(handle, port, value);
        }
    }

  private:
    // Loads the DLL and finds all nine calls; on any failure nothing stays loaded.
    bool Load() {
        module = win32::LoadLibraryFromKnownFolders(kLibraryName);
        if (module == nullptr) {
            return false;
        }
        if (!ResolveAll(module, &calls)) {
            Unload();
            return false;
        }
        return true;
    }
    void Unload() {
        if (module != nullptr) {
            win32::FreeLibrary(module);
            module = nullptr;
        }
        calls = Calls{};
    }

    win32::HINSTANCE module = nullptr;
    Calls calls;
};

}  // namespace

std::unique_ptr<HardwareAccess> NewOsHardwareAccess() {
    return std::unique_ptr<HardwareAccess>(new (std::nothrow) Win32HardwareAccess());
}

}  // namespace nyq::platform
