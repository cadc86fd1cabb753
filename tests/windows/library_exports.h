// SPDX-License-Identifier: MIT
// The library's exports as the host sees them: looked up in the loaded DLL by their plain names and
// called through pointers of the types that the public header declares, calling convention included.
#pragma once

#include "NYQLib.h"
#include "check_harness.h"
#include "dll_loader.h"

namespace nyq::wintest {

struct LibraryExports {
    decltype(&::NYQOpen) open = nullptr;
    decltype(&::NYQClose) close = nullptr;
    decltype(&::NYQRead) read = nullptr;
    decltype(&::NYQWrite) write = nullptr;
    decltype(&::NYQGetStatus) getStatus = nullptr;
    decltype(&::NYQSetTimeout) setTimeout = nullptr;
    decltype(&::NYQConfigCOM) configCom = nullptr;
    decltype(&::NYQResetCts) resetCts = nullptr;
    decltype(&::NYQGetLastError) getLastError = nullptr;
    decltype(&::NYQSetLastError) setLastError = nullptr;
    decltype(&::NYQGetVersion) getVersion = nullptr;
    decltype(&::NYQRegisterISR) registerIsr = nullptr;
    decltype(&::NYQUnRegisterISR) unregisterIsr = nullptr;
    decltype(&::NYQCalculateLRC) calculateLrc = nullptr;
    decltype(&::NYQCheckDataValidity) checkDataValidity = nullptr;
    decltype(&::NYQControl) control = nullptr;
    decltype(&::NYQGetconfigureWordRS232) getConfigureWord = nullptr;
    decltype(&::NYQSetconfigureWordRS232) setConfigureWord = nullptr;
};

// Checks that every function the public header declares is found in `module` by its plain name, then
// fills `exports`; true when every name was found.
bool ResolveExports(platform::win32::HINSTANCE module, CheckHarness& harness, LibraryExports* exports);

// Checks, for every exported name, that none of its decorated forms (_NYQOpen, NYQOpen@16,
// _NYQOpen@16, for any argument size) is exported as well.
void CheckNoDecoratedNames(platform::win32::HINSTANCE module, CheckHarness& harness);

}  // namespace nyq::wintest
