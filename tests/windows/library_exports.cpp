#include "library_exports.h"

namespace nyq::wintest {
namespace {

template <typename Function>
bool Resolve(platform::win32::HINSTANCE module, const char* name, CheckHarness& harness, Function* target) {
    const FarProc address = GetProcAddress(module, name);
    *target = reinterpret_cast<Function>(address);
    return harness.Check(address != nullptr, "export %s is found by its plain name", name);
}

}  // namespace

bool ResolveExports(platform::win32::HINSTANCE module, CheckHarness& harness, LibraryExports* exports) {
    bool all = true;
    all &= Resolve(module, "NYQOpen", harness, &exports->open);
    all &= Resolve(module, "NYQClose", harness, &exports->close);
    all &= Resolve(module, "NYQRead", harness, &exports->read);
    all &= Resolve(module, "NYQWrite", harness, &exports->write);
    all &= Resolve(module, "NYQGetStatus", harness, &exports->getStatus);
    all &= Resolve(module, "NYQSetTimeout", harness, &exports->setTimeout);
    all &= Resolve(module, "NYQConfigCOM", harness, &exports->configCom);
    all &= Resolve(module, "NYQResetCts", harness, &exports->resetCts);
    all &= Resolve(module, "NYQGetLastError", harness, &exports->getLastError);
    all &= Resolve(module, "NYQSetLastError", harness, &exports->setLastError);
    all &= Resolve(module, "NYQGetVersion", harness, &exports->getVersion);
    all &= Resolve(module, "NYQRegisterISR", harness, &exports->registerIsr);
    all &= Resolve(module, "NYQUnRegisterISR", harness, &exports->unregisterIsr);
    all &= Resolve(module, "NYQCalculateLRC", harness, &exports->calculateLrc);
    all &= Resolve(module, "NYQCheckDataValidity", harness, &exports->checkDataValidity);
    return all;
}

void CheckNoDecoratedNames(platform::win32::HINSTANCE module, CheckHarness& harness) {
    static const char* const kDecoratedNames[] = {"_NYQOpen", "NYQOpen@16", "_NYQOpen@16",
                                                  "_NYQGetVersion@8"};
    for (const char* name : kDecoratedNames) {
        harness.Check(GetProcAddress(module, name) == nullptr, "no export under the decorated name %s", name);
    }
}

}  // namespace nyq::wintest
