// SPDX-License-Identifier: MIT
// The Windows reasons: the port is opened the way the library opens it, and the system's error says why
// that fails.
#include <cstdlib>
#include <string>

#include "commands.h"
#include "open_diagnosis.h"
#include "platform/win32/win32_serial_device.h"
#include "win32_tool_api.h"

namespace nyq::tool {

NetworkOpenCause LastNetworkOpenCause() {
    // Winsock's codes, as the library leaves them.
    switch (win32::GetLastError()) {
        case 10061:  // WSAECONNREFUSED
            return NetworkOpenCause::kRefused;
        case 11001:  // WSAHOST_NOT_FOUND
        case 10065:  // WSAEHOSTUNREACH
            return NetworkOpenCause::kNoAddress;
        case 10060:  // WSAETIMEDOUT
            return NetworkOpenCause::kTimedOut;
        case 10043:  // WSAEPROTONOSUPPORT
            return NetworkOpenCause::kNoComPort;
        case 10054:  // WSAECONNRESET
            return NetworkOpenCause::kDropped;
        default:
            return NetworkOpenCause::kOther;
    }
}

std::string LastOpenCause() {
    const win32::DWORD cause = win32::GetLastError();
    return cause != 0 ? Format("system error %lu", static_cast<unsigned long>(cause)) : "";
}

OpenDiagnosis DiagnoseOpenFailure(const std::string& portName, int portNumber, int baudRate) {
    using namespace win32;
    OpenDiagnosis diagnosis;
    // "\\\\.\\COMn" names COMn for any n; its number is shown as COMn.
    if (portNumber == 0 && platform::IsComDeviceName(portName.c_str())) {
        portNumber = std::atoi(portName.c_str() + 7);
    }
    if (portNumber == 0) {
        diagnosis.reason = "name";
        diagnosis.message =
            "\"" + portName +
            "\" names no port: the library opens COM1 to COM10, \\\\.\\COMn and rfc2217://HOST:PORT";
        diagnosis.hint = "see `nyqctl ports` for the COM ports of this machine";
        return diagnosis;
    }
    diagnosis.device = "\\\\.\\COM" + std::to_string(portNumber);
    HANDLE port = CreateFileA(diagnosis.device.c_str(), kGenericRead | kGenericWrite, 0, nullptr,
                              kOpenExisting, 0, nullptr);
    if (IsInvalidHandleValue(port)) {
        const DWORD error = GetLastError();
        if (error == kErrorFileNotFound || error == kErrorPathNotFound) {
            diagnosis.reason = "missing";
            diagnosis.message = "COM" + std::to_string(portNumber) + " does not exist on this system";
            diagnosis.hint =
                "see `nyqctl ports`; a USB-serial adapter gets its COM number from the Device Manager";
        } else if (error == kErrorAccessDenied || error == kErrorSharingViolation) {
            diagnosis.reason = "held";
            diagnosis.message = "COM" + std::to_string(portNumber) + " is held by another program";
            diagnosis.hint = "a port serves one program at a time: end the other one and try again";
        } else {
            diagnosis.reason = "setup";
            diagnosis.message = Format("COM%d cannot be opened (system error %lu)", portNumber,
                                       static_cast<unsigned long>(error));
        }
        return diagnosis;
    }
    (void)CloseHandle(port);
    diagnosis.reason = "setup";
    diagnosis.message = Format("COM%d opens, but it could not be set up at %d baud", portNumber, baudRate);
    diagnosis.hint =
        "the port refused the line settings or RTS: try another --baud or --parity (--trace "
        "shows each step)";
    return diagnosis;
}

}  // namespace nyq::tool
