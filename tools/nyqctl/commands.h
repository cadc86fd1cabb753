// The commands of nyqctl. Each command file registers its subcommands on the application; they share
// the options that choose and open the reader through a ToolContext.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "NYQLib.h"

namespace nyq::tool {

class ReaderConnection;
class SimulatedReader;

// The global options and the reader that a command works on. A command opens the reader when it
// needs one; the context closes it when the command is done.
class ToolContext {
  public:
    ToolContext();
    ToolContext(const ToolContext&) = delete;
    ToolContext& operator=(const ToolContext&) = delete;
    ~ToolContext();

    // Registers the options that every command shares (--port, --baud, --parity, --timeout, --sim,
    // --device).
    void AddGlobalOptions(CLI::App& app);

    // Opens the reader named by the options; null after printing why when it cannot be opened.
    NYQHandle OpenReader();
    void CloseReader();
    bool Simulated() const { return simulated; }
    // The emulated reader behind the open port with --sim, else null.
    SimulatedReader* Simulator() const;

    // Prints "what failed: NAME (meaning)" for the session's error code and returns the tool's
    // failure status.
    int ReportFailure(NYQHandle reader, const std::string& what) const;

    // The status that main returns; commands set it.
    int exitStatus = 0;

  private:
    std::string portName = "COM1";
    std::string devicePath;
    int baudRate = 9600;
    int parity = NYQ_PARITY_NONE;
    int readTimeout = 1000;
    bool simulated = false;
    std::unique_ptr<ReaderConnection> connection;
    NYQHandle reader = nullptr;
};

// Exit statuses of nyqctl.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void AddBasicCommands(CLI::App& app, ToolContext& context);    // version, errors, status, write, read
void AddControlCommand(CLI::App& app, ToolContext& context);   // control CODE [HEX-INPUT]
void AddConfigCommand(CLI::App& app, ToolContext& context);    // config get FILE | config set FILE
void AddFirmwareCommand(CLI::App& app, ToolContext& context);  // firmware FILE [--bin]
void AddDemoCommand(CLI::App& app, ToolContext& context);      // demo
void AddPs2Command(CLI::App& app, ToolContext& context);  // ps2 info | config get|set FILE | firmware FILE

// The demo's PS/2 step: with the simulated controller every command, else whether a channel opens.
bool ShowPs2Channel(bool simulated);

}  // namespace nyq::tool
