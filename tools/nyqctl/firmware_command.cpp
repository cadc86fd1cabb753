// Placeholder until the firmware command is built: registers nothing.
#include "commands.h"

namespace nyq::tool {

void AddFirmwareCommand(CLI::App& /*app*/, ToolContext& /*context*/) {}

}  // namespace nyq::tool
