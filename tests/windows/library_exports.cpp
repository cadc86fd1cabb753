// SPDX-License-Identifier: MIT
#include "library_exports.h"

#include <cstdio>
#include <initializer_list>

namespace nyq::wintest {
namespace {

// Every function that include/NYQLib.h declares, in its order (generated from the header).
const char* const kExportedNames[] = {
#include "exported_names.inc"
};

// The largest argument list of an export is 7 values of at most 8 bytes.
constexpr int kLargestArgumentBytes = 56;

template <typename Function>
void Resolve(platform::win32::HINSTANCE module, const char* name, Function* target) {
    *target = reinterpret_cast<Function>(GetProcAddress(module, name));
}

bool IsExported(platform::win32::HINSTANCE module, const char* name) {
    return GetProcAddress(module, name) != nullptr;
}

// Whether any decorated form of `name` is exported: the leading underscore of the C names of 32-bit
// Windows, the @N suffix of __stdcall, or both.
bool AnyDecoratedFormExported(platform::win32::HINSTANCE module, const char* name) {
    char decorated[96];
    std::snprintf(decorated, sizeof decorated, "_%s", name);
    if (IsExported(module, decorated)) {
        return true;
    }
    for (int bytes = 0; bytes <= kLargestArgumentBytes; bytes += 4) {
        for (const char* prefix : {"", "_"}) {
            std::snprintf(decorated, sizeof decorated, "%s%s@%d", prefix, name, bytes);
            if (IsExported(module, decorated)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool ResolveExports(platform::win32::HINSTANCE module, CheckHarness& harness, LibraryExports* exports) {
    bool all = true;
    for (const char* name : kExportedNames) {
        all &= harness.Check(IsExported(module, name), "export %s is found by its plain name", name);
    }
    Resolve(module, "NYQOpen", &exports->open);
    Resolve(module, "NYQClose", &exports->close);
    Resolve(module, "NYQRead", &exports->read);
    Resolve(module, "NYQWrite", &exports->write);
    Resolve(module, "NYQGetStatus", &exports->getStatus);
    Resolve(module, "NYQSetTimeout", &exports->setTimeout);
    Resolve(module, "NYQConfigCOM", &exports->configCom);
    Resolve(module, "NYQResetCts", &exports->resetCts);
    Resolve(module, "NYQGetLastError", &exports->getLastError);
    Resolve(module, "NYQSetLastError", &exports->setLastError);
    Resolve(module, "NYQGetVersion", &exports->getVersion);
    Resolve(module, "NYQRegisterISR", &exports->registerIsr);
    Resolve(module, "NYQUnRegisterISR", &exports->unregisterIsr);
    Resolve(module, "NYQCalculateLRC", &exports->calculateLrc);
    Resolve(module, "NYQCheckDataValidity", &exports->checkDataValidity);
    Resolve(module, "NYQControl", &exports->control);
    Resolve(module, "NYQGetconfigureWordRS232", &exports->getConfigureWord);
    Resolve(module, "NYQSetconfigureWordRS232", &exports->setConfigureWord);
    return all;
}

void CheckNoDecoratedNames(platform::win32::HINSTANCE module, CheckHarness& harness) {
    for (const char* name : kExportedNames) {
        harness.Check(!AnyDecoratedFormExported(module, name), "no decorated form of %s is exported", name);
    }
}

}  // namespace nyq::wintest
