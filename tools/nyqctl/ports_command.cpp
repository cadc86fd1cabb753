// SPDX-License-Identifier: MIT
// ports: the serial ports of this machine and what stands behind each.
#include "commands.h"
#include "port_inventory.h"
#include "port_report.h"

namespace nyq::tool {

void AddPortsCommand(CLI::App& app, ToolContext& context) {
    app.add_subcommand("ports", "list the serial ports of this machine and what stands behind each")
        ->callback([&context] {
            const PortReport report = DescribePorts(ListPorts());
            context.Emit(report.record, report.text);
            context.exitStatus = kExitOk;
        });
}

}  // namespace nyq::tool
