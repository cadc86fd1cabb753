// SPDX-License-Identifier: MIT
// ports: the serial ports of this machine and what stands behind each.
#include <string>
#include <vector>

#include "commands.h"
#include "port_inventory.h"

namespace nyq::tool {
namespace {

int ShowPorts(ToolContext& context) {
    const std::vector<PortEntry> ports = ListPorts();
    std::vector<JsonRecord> records;
    std::string text;
    for (const PortEntry& entry : ports) {
        JsonRecord record;
        record.Set("port", entry.port).Set("device", entry.device).Set("driver", entry.driver);
        record.Set("description", entry.description).Set("present", entry.present);
        records.push_back(record);
        std::string about = entry.driver;
        if (!entry.description.empty()) {
            about += (about.empty() ? "" : ", ") + entry.description;
        }
        if (!entry.present) {
            about += (about.empty() ? "" : ", ") + std::string("no hardware behind it");
        }
        text += Format("%-6s %-28s %s\n", entry.port.empty() ? "-" : entry.port.c_str(), entry.device.c_str(),
                       about.c_str());
    }
    if (ports.empty()) {
        text = "no serial ports found\n";
    }
    JsonRecord record;
    record.Set("ports", records);
    context.Emit(record, text);
    return kExitOk;
}

}  // namespace

void AddPortsCommand(CLI::App& app, ToolContext& context) {
    app.add_subcommand("ports", "list the serial ports of this machine and what stands behind each")
        ->callback([&context] { context.exitStatus = ShowPorts(context); });
}

}  // namespace nyq::tool
