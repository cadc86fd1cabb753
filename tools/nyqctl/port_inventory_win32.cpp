// Windows: COM1 to COM10 as the system's MS-DOS device names know them.
#include <string>
#include <vector>

#include "port_inventory.h"
#include "win32_tool_api.h"

namespace nyq::tool {
namespace {

constexpr int kComPorts = 10;

}  // namespace

std::vector<PortEntry> ListPorts() {
    std::vector<PortEntry> ports;
    for (int number = 1; number <= kComPorts; ++number) {
        const std::string name = "COM" + std::to_string(number);
        char target[512] = {};
        if (win32::QueryDosDeviceA(name.c_str(), target, sizeof target) == 0) {
            continue;
        }
        PortEntry entry;
        entry.port = name;
        entry.device = "\\\\.\\" + name;
        entry.description = target;
        ports.push_back(entry);
    }
    return ports;
}

}  // namespace nyq::tool
