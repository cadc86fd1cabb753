// SPDX-License-Identifier: MIT
// Windows: COM1 to COM10 as the system's MS-DOS device names know them; a port that has no such name but
// opens all the same (or is held by another program) is listed too.
#include <string>
#include <vector>

#include "port_inventory.h"
#include "win32_tool_api.h"

namespace nyq::tool {
namespace {

constexpr int kComPorts = 10;

// What opening the port says when the device names do not know it, or empty for no port.
std::string ProbeByOpening(const std::string& device) {
    using namespace win32;
    HANDLE port =
        CreateFileA(device.c_str(), kGenericRead | kGenericWrite, 0, nullptr, kOpenExisting, 0, nullptr);
    if (!IsInvalidHandleValue(port)) {
        (void)CloseHandle(port);
        return "opens";
    }
    const DWORD error = GetLastError();
    return error == kErrorAccessDenied || error == kErrorSharingViolation ? "held by another program" : "";
}

}  // namespace

std::vector<PortEntry> ListPorts(const std::string& /*systemRoot*/) {
    std::vector<PortEntry> ports;
    for (int number = 1; number <= kComPorts; ++number) {
        PortEntry entry;
        entry.port = "COM" + std::to_string(number);
        entry.device = "\\\\.\\" + entry.port;
        char target[512] = {};
        if (win32::QueryDosDeviceA(entry.port.c_str(), target, sizeof target) != 0) {
            entry.description = target;
        } else {
            entry.description = ProbeByOpening(entry.device);
            if (entry.description.empty()) {
                continue;
            }
        }
        ports.push_back(entry);
    }
    return ports;
}

// The Windows console is no serial port.
std::string SystemConsoleNote(const std::string& /*port*/, const std::string& /*systemRoot*/) {
    return {};
}

}  // namespace nyq::tool
