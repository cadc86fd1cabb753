// SPDX-License-Identifier: MIT
// Why a port could not be opened. The library only answers an open with a handle or null; after it has
// refused, the tool looks at the device the library would have opened (on Linux COMn is
// /dev/ttyS{n-1}, a path names itself; on Windows \\.\COMn) and says what stands in the way.
#pragma once

#include <string>

namespace nyq::tool {

struct OpenDiagnosis {
    // One word for scripts: "name", "missing", "permission", "held", "not-serial", "no-hardware",
    // "no-modem-lines", "setup", or "network" for a serial device server that did not open.
    std::string reason;
    std::string device;   // what the system calls the port ("/dev/ttyS2", "\\.\COM3"), or empty
    std::string message;  // what stands in the way, in one sentence
    std::string hint;     // what to do about it, or empty
};

// `portNumber` is 1 to 10 for COM1 to COM10 and 0 for any other name. Called only after the library
// refused to open `portName` at `baudRate`.
OpenDiagnosis DiagnoseOpenFailure(const std::string& portName, int portNumber, int baudRate);

// Whether the name is a serial device server's ("rfc2217://HOST:PORT"), well formed or not.
bool IsNetworkPortName(const std::string& portName);

// Why a serial device server's name did not open, with the cause the system gave (errno or the last
// error, read at once after the failed open): reason "name" for a malformed one, "network" otherwise.
OpenDiagnosis DiagnoseNetworkOpenFailure(const std::string& portName);

// What the last failed open of a serial device server's name met, by the cause it left (errno or the
// thread's last error, read at once after the failed open).
enum class NetworkOpenCause { kOther, kRefused, kNoAddress, kTimedOut, kNoComPort, kDropped };
NetworkOpenCause LastNetworkOpenCause();

// The system's words for the cause that the last failed open left (errno, or the thread's last error);
// empty when it left none.
std::string LastOpenCause();

}  // namespace nyq::tool
