// SPDX-License-Identifier: MIT
// The command lines of the Windows test programs:
//
//   nyq_wine_tests DLL [--port NAME --cts on|off] [--reader-port NAME --firmware PATH]
//                  [--missing-port NAME] [--not-serial-port NAME]
//   nyq_win32_platform_checks [the same options]
//
// DLL is the library to load. With --port (such as COM3) the checks that need a port run too, against
// a far end that answers every byte (see export_checks.h); --cts tells what the CTS lines read. With
// --reader-port the library's commands run against the reader emulator there (nyq-sim), and the
// firmware download sends the binary image file PATH, which the emulator is to receive whole.
// --missing-port names a COM port that has no device behind it (COM9 if not given), --not-serial-port
// one whose device is no serial line (mapped to /dev/null under Wine). The platform checks use --port
// only.
#pragma once

namespace nyq::wintest {

struct TestOptions {
    const char* dllPath = nullptr;
    const char* portName = nullptr;
    bool ctsOn = false;
    const char* readerPortName = nullptr;
    const char* firmwarePath = nullptr;
    const char* missingPortName = "COM9";
    const char* notSerialPortName = nullptr;
};

// False, after a message on standard error, when the command line is not of the form above; the DLL
// comes first where `withDll` is true.
bool ParseTestOptions(int argc, char** argv, bool withDll, TestOptions* options);

}  // namespace nyq::wintest
