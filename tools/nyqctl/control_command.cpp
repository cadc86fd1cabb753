// Placeholder until the control command is built: registers nothing.
#include "commands.h"

namespace nyq::tool {

void AddControlCommand(CLI::App& /*app*/, ToolContext& /*context*/) {}

}  // namespace nyq::tool
