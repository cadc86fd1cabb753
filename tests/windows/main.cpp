// The Windows test program: loads NYQLib.dll the way a host does, finds its exports by their plain
// names and checks them. Run under Wine by run-wine-tests.sh.
//
// Usage: nyq_wine_tests [DLL [PORT]]
// DLL defaults to NYQLib.dll beside the program; with PORT (such as COM3) the checks that need a
// port run too.
#include "check_harness.h"
#include "dll_loader.h"
#include "export_checks.h"
#include "library_exports.h"

int main(int argc, char** argv) {
    using namespace nyq::wintest;
    const char* dllPath = argc > 1 ? argv[1] : "NYQLib.dll";
    const char* portName = argc > 2 ? argv[2] : nullptr;

    CheckHarness harness;
    const nyq::platform::win32::HINSTANCE module = LoadLibraryA(dllPath);
    if (!harness.Check(module != nullptr, "LoadLibraryA(\"%s\") loads the DLL", dllPath)) {
        return harness.Finish();
    }
    LibraryExports nyq;
    const bool resolved = ResolveExports(module, harness, &nyq);
    CheckNoDecoratedNames(module, harness);
    if (resolved) {
        CheckWithoutPort(nyq, harness);
        if (portName != nullptr) {
            CheckWithPort(nyq, portName, harness);
        }
    }
    harness.Check(FreeLibrary(module) != 0, "FreeLibrary unloads the DLL");
    return harness.Finish();
}
