// nyqctl: drives a card reader through NYQLib from the command line, on a COM port or, with --sim,
// on the built-in reader emulator.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "commands.h"

namespace {

int Run(int argc, char** argv) {
    using namespace nyq::tool;
    CLI::App app{"nyqctl: drive an NYQ card reader through NYQLib"};
    app.require_subcommand(1);
    ToolContext context;
    context.AddGlobalOptions(app);
    AddBasicCommands(app, context);
    AddControlCommand(app, context);
    AddConfigCommand(app, context);
    AddFirmwareCommand(app, context);
    AddDemoCommand(app, context);
    AddPs2Command(app, context);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kExitOk : kExitUsage;
    }
    const int status = context.exitStatus;
    context.CloseReader();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nyqctl: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "nyqctl: unexpected failure\n");
    }
    return nyq::tool::kExitFailed;
}
