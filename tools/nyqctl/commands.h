// SPDX-License-Identifier: MIT
// The commands of nyqctl. Each command file registers its subcommands on the application; they share
// the options that choose and open the reader, and the way results are printed, through a ToolContext.
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "NYQLib.h"
#include "exit_codes.h"
#include "json_record.h"

namespace nyq::tool {

class Ps2Connection;
class ReaderConnection;
class SimulatedReader;
class TraceLog;

// The global options, the reader that commands work on, and their output. A command opens the reader
// when it needs one; the reader stays open until the command (or, with run and script, the last step)
// is done.
class ToolContext {
  public:
    ToolContext();
    ToolContext(const ToolContext&) = delete;
    ToolContext& operator=(const ToolContext&) = delete;
    ~ToolContext();

    // Registers the options that every command shares (--port, --baud, --parity, --timeout, --sim,
    // --json, --trace, --device).
    void AddGlobalOptions(CLI::App& app);
    // Gives every subcommand of `app`, nested ones included, its name for the results it prints.
    void NameCommands(CLI::App& app);
    // How run and script build the commands of each step: the same registration as the tool's own.
    void SetCommandRegistration(std::function<void(CLI::App&)> registration);
    const std::function<void(CLI::App&)>& CommandRegistration() const { return commandRegistration; }

    // The open reader; opens it when none is open yet. Null after printing why it cannot be opened.
    NYQHandle OpenReader();
    // The open PS/2 channel (on the simulated controller with --sim); opens it when none is open yet
    // and keeps it as the reader is kept, so that the steps of a run talk to one reader. Null after
    // reporting that none opens.
    Ps2Connection* OpenPs2Channel();
    // Closes the reader and the PS/2 channel.
    void CloseReader();
    // Where --trace writes, shared by the port and the PS/2 line; null without --trace.
    TraceLog* Trace();
    bool Simulated() const { return simulated; }
    // The port as the options name it: --device's path, else --port's COMn or path.
    std::string PortName() const { return devicePath.empty() ? portName : devicePath; }
    // The emulated reader behind the open port with --sim, else null.
    SimulatedReader* Simulator() const;
    bool Json() const { return json; }
    void UseJson() { json = true; }

    // Prints one result: `humanText` as it stands, or with --json the record as one JSON object that
    // starts with the command's name and "ok" (true unless the record says otherwise).
    void Emit(const JsonRecord& record, const std::string& humanText);
    // Human text that is no result of its own (what went before a failure); nothing with --json.
    void Say(const std::string& humanText) const;
    // Prints "what failed: NAME (meaning)" for the session's error code and returns kExitFailed; the
    // record with --json carries `details` too.
    int ReportFailure(NYQHandle reader, const std::string& what, const JsonRecord& details = {});
    // A message for a result that is no success, on standard error (and as a record with --json, with
    // `details`); returns `status`.
    int ReportProblem(int status, const std::string& message, const JsonRecord& details = {});

    // The frame of one command: its name is set as its parsing starts (NameCommands); Finish prints a
    // result for a command that printed none with --json and gives the command's exit status.
    void StartCommand(const std::string& name);
    int FinishCommand(int status);
    const std::string& CommandName() const { return commandName; }
    // The step number in the results of run and script (0: no step).
    void SetStep(int number) { step = number; }
    bool InScript() const { return step > 0; }
    // While true, commands only check what their command line names: each stops where it would open
    // the port or the PS/2 channel (StoppedAtOpen), and prints nothing but the problems it reports.
    // A run or script checks all its steps so before the first one runs.
    void SetCheckingOnly(bool checking) { checkingOnly = checking; }
    bool CheckingOnly() const { return checkingOnly; }
    // The command of the last StartCommand got as far as opening the port or channel while checking.
    bool StoppedAtOpen() const { return stoppedAtOpen; }
    // Set by a command that was ended by Ctrl-C: a script stops after it.
    void MarkInterrupted() { interrupted = true; }
    bool Interrupted() const { return interrupted; }

    // The status that main returns; commands set it.
    int exitStatus = 0;

  private:
    void NameCommands(CLI::App& app, const std::string& prefix);
    void PrintRecord(const JsonRecord& record);
    // Emit, also while checking (for the problems that a check finds).
    void Publish(const JsonRecord& record, const std::string& humanText, bool whileChecking);

    std::string portName = "COM1";
    std::string devicePath;
    int baudRate = 9600;
    int parity = NYQ_PARITY_NONE;
    int readTimeout = 1000;
    bool simulated = false;
    bool json = false;
    bool trace = false;
    // Before the connections, which write to it until they are gone.
    std::unique_ptr<TraceLog> traceLog;
    std::unique_ptr<ReaderConnection> connection;
    std::unique_ptr<Ps2Connection> ps2Connection;
    std::function<void(CLI::App&)> commandRegistration;

    std::string commandName;
    int step = 0;
    bool emitted = false;
    bool openFailed = false;
    int openFailureStatus = kExitNoPort;
    bool interrupted = false;
    bool checkingOnly = false;
    bool stoppedAtOpen = false;
    // The duration of the open that the next result reports, or below 0.
    double openMs = -1;
};

// Milliseconds since `start`, for the timings of the results.
inline double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// printf into a string, for the human text of a result.
std::string Format(const char* format, ...)
#if defined(__MINGW_PRINTF_FORMAT)
    __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void AddBasicCommands(CLI::App& app, ToolContext& context);    // version, errors, status, write, read
void AddControlCommand(CLI::App& app, ToolContext& context);   // control CODE [HEX-INPUT], reset
void AddConfigCommand(CLI::App& app, ToolContext& context);    // config get FILE | config set FILE
void AddFirmwareCommand(CLI::App& app, ToolContext& context);  // firmware FILE [--bin] [--check]
void AddDemoCommand(CLI::App& app, ToolContext& context);      // demo
void AddWatchCommand(CLI::App& app, ToolContext& context);     // watch
void AddPortsCommand(CLI::App& app, ToolContext& context);     // ports
void AddScriptCommands(CLI::App& app, ToolContext& context);   // run STEP..., script FILE|-
void AddPs2Command(CLI::App& app, ToolContext& context);  // ps2 info | config get|set FILE | firmware FILE

// The demo's PS/2 step: with the simulated controller every command, else whether a channel opens.
bool ShowPs2Channel(ToolContext& context);

}  // namespace nyq::tool
