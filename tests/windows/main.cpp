// SPDX-License-Identifier: MIT
// The Windows test program: loads NYQLib.dll the way a host does, finds its exports by their plain
// names and checks them. Run under Wine by run-wine-tests.sh; the command line is in test_options.h.
#include <cstring>

#include "check_harness.h"
#include "dll_loader.h"
#include "export_checks.h"
#include "library_exports.h"
#include "test_options.h"

int main(int argc, char** argv) {
    using namespace nyq::wintest;
    TestOptions options;
    if (!ParseTestOptions(argc, argv, true, &options)) {
        return 2;
    }

    CheckHarness harness;
    const nyq::platform::win32::HINSTANCE module = LoadLibraryA(options.dllPath);
    if (!harness.Check(module != nullptr, "LoadLibraryA(\"%s\") loads the DLL", options.dllPath)) {
        return harness.Finish();
    }
    LibraryExports nyq;
    const bool resolved = ResolveExports(module, harness, &nyq);
    CheckNoDecoratedNames(module, harness);
    if (resolved) {
        CheckWithoutPort(module, nyq, options, harness);
        if (options.portName != nullptr) {
            CheckWithPort(nyq, options, harness);
        }
        // Winsock is the library's only for network names: COM ports and refused names leave it out.
        harness.Check(GetModuleHandleA("ws2_32.dll") == nullptr,
                      "the COM-port checks and the refused names leave ws2_32.dll unloaded");
        if (options.readerPortName != nullptr) {
            CheckWithReader(nyq, options, harness);
            if (std::strncmp(options.readerPortName, "rfc2217://", 10) == 0) {
                harness.Check(GetModuleHandleA("ws2_32.dll") != nullptr,
                              "a network name loads ws2_32.dll at run time");
            }
        }
    }
    harness.Check(FreeLibrary(module) != 0, "FreeLibrary unloads the DLL");
    if (resolved && options.portName != nullptr) {
        CheckUnloadBesideCallback(options, harness);
    }
    return harness.Finish();
}
