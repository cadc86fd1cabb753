// SPDX-License-Identifier: MIT
// nyqctl: drives a card reader through NYQLib from the command line, on a COM port or, with --sim,
// on the built-in reader emulator.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "unknown_command.h"

namespace {

using namespace nyq::tool;

// What a service technician does most, shown at the end of --help.
constexpr const char* kServiceHelp = R"(
Service tasks (add --port COMn or --port /dev/ttyUSB0; --sim tries them on the built-in emulator):
  check a reader               nyqctl status        then  nyqctl control 0   (its 4-byte version)
  save its configuration word  nyqctl config get reader.cfg    (restore: nyqctl config set reader.cfg)
  check a firmware file        nyqctl firmware --check new.hex (no reader needed)
  update its firmware          nyqctl firmware new.hex         (a binary image: --bin)
  a reader on the PS/2 line    nyqctl ps2 info                 (also ps2 config get|set, ps2 firmware)
  watch it                     nyqctl watch                    (Ctrl-C ends it)
  several steps, one open      nyqctl run status "control 0" "config get reader.cfg"
  find the port                nyqctl ports
  see every byte               add --trace; for scripts and test rigs add --json
)";

void AddCommands(CLI::App& app, ToolContext& context) {
    AddBasicCommands(app, context);
    AddControlCommand(app, context);
    AddConfigCommand(app, context);
    AddFirmwareCommand(app, context);
    AddDemoCommand(app, context);
    AddPs2Command(app, context);
    AddWatchCommand(app, context);
    AddPortsCommand(app, context);
    AddScriptCommands(app, context);
    context.NameCommands(app);
}

std::string VersionText() {
    int major = 0;
    int minor = 0;
    NYQGetVersion(&major, &minor);
    return "nyqctl " NYQ_TOOL_VERSION " (NYQLib " + std::to_string(major) + "." + std::to_string(minor) + ")";
}

int Run(int argc, char** argv) {
    CLI::App app{"nyqctl: drive an NYQ card reader through NYQLib"};
    app.require_subcommand(1);
    app.footer(std::string(kServiceHelp) + "\n" + kExitStatusHelp);
    app.set_version_flag("--version", VersionText);
    // The global options may also follow the command ("nyqctl status --sim"): a command hands an option
    // it does not know to the application.
    app.fallthrough();
    ToolContext context;
    context.AddGlobalOptions(app);
    context.SetCommandRegistration([&context](CLI::App& steps) { AddCommands(steps, context); });
    AddCommands(app, context);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A word that names no command says so, with the nearest one, rather than that one is required.
        const auto unknown = FindUnknownCommand(app, std::vector<std::string>(argv + 1, argv + argc));
        if (unknown) {
            std::fprintf(stderr, "nyqctl: %s\n", UnknownCommandMessage(app, *unknown).c_str());
        } else if (StatusAfterParseError(app.exit(error)) == kExitOk) {
            return kExitOk;
        }
        const std::string message = unknown ? UnknownCommandMessage(app, *unknown) : error.what();
        // The flag itself may lie beyond the point where parsing stopped.
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--json") {
                context.UseJson();
            }
        }
        if (context.Json()) {
            JsonRecord record;
            record.Set("ok", false).Set("exit", kExitUsage).Set("message", message);
            context.Emit(record, "");
        }
        return context.FinishCommand(kExitUsage);
    }
    const int status = context.FinishCommand(context.exitStatus);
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
    return kExitFailed;
}
