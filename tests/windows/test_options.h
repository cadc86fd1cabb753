// The command lines of the Windows test programs:
//
//   nyq_wine_tests DLL [--port NAME --cts on|off] [--missing-port NAME]
//   nyq_win32_platform_checks [--port NAME --cts on|off] [--missing-port NAME]
//
// DLL is the library to load. With --port (such as COM3) the checks that need a port run too, against
// a far end that answers every byte (see export_checks.h); --cts tells what the port's CTS line reads.
// --missing-port names a COM port that has no device behind it (COM9 if not given).
#pragma once

namespace nyq::wintest {

struct TestOptions {
    const char* dllPath = nullptr;
    const char* portName = nullptr;
    bool ctsOn = false;
    const char* missingPortName = "COM9";
};

// False, after a message on standard error, when the command line is not of the form above; the DLL
// comes first where `withDll` is true.
bool ParseTestOptions(int argc, char** argv, bool withDll, TestOptions* options);

}  // namespace nyq::wintest
