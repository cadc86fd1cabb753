// Placeholder until the config command is built: registers nothing.
#include "commands.h"

namespace nyq::tool {

void AddConfigCommand(CLI::App& /*app*/, ToolContext& /*context*/) {}

}  // namespace nyq::tool
