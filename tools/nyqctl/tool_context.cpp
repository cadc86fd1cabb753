// SPDX-License-Identifier: MIT
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "commands.h"
#include "error_names.h"
#include "open_diagnosis.h"
#include "ps2_connection.h"
#include "reader_connection.h"
#include "trace_log.h"

namespace nyq::tool {
namespace {

// The rates that NYQOpen takes.
constexpr int kLowestBaudRate = 100;
constexpr int kHighestBaudRate = 921600;

}  // namespace

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(&text[0], text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

ToolContext::ToolContext() = default;

ToolContext::~ToolContext() {
    CloseReader();
}

void ToolContext::AddGlobalOptions(CLI::App& app) {
    app.add_option("--port", portName,
                   "the reader's port: COM1 to COM10 (on Linux COMn is /dev/ttyS{n-1}), on Linux a "
                   "device path such as /dev/ttyUSB0, on Windows \\\\.\\COMn for any n, or a serial "
                   "device server as rfc2217://HOST:PORT")
        ->capture_default_str();
    app.add_option("--device", devicePath, "the same as --port PATH (kept for older scripts)");
    app.add_option("--baud", baudRate, "baud rate, 100 to 921600")
        ->capture_default_str()
        ->check(CLI::Range(kLowestBaudRate, kHighestBaudRate));
    app.add_option("--parity", parity, "parity: 0 none, 1 even, 2 odd, 3 mark, 4 space")
        ->capture_default_str()
        ->check(CLI::Range(0, 4));
    app.add_option("--timeout", readTimeout, "read timeout in milliseconds (0: the library's default)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--sim", simulated, "talk to the built-in reader emulator instead of a port");
    app.get_option("--sim")->excludes("--device");
    app.add_flag("--json", json, "print each result as one JSON object on a line of its own");
    app.add_flag("--trace", trace,
                 "write every byte sent and received, with a timestamp and the frames decoded, to "
                 "standard error");
}

void ToolContext::NameCommands(CLI::App& app) {
    NameCommands(app, "");
}

void ToolContext::NameCommands(CLI::App& app, const std::string& prefix) {
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        // The whole path: "ps2 config get" is not "config get".
        const std::string name = prefix + command->get_name();
        command->preparse_callback([this, name](size_t) { StartCommand(name); });
        NameCommands(*command, name + " ");
    }
}

void ToolContext::SetCommandRegistration(std::function<void(CLI::App&)> registration) {
    commandRegistration = std::move(registration);
}

NYQHandle ToolContext::OpenReader() {
    if (connection) {
        return connection->Handle();
    }
    if (checkingOnly) {
        stoppedAtOpen = true;
        return nullptr;
    }
    OpenRequest request;
    request.portName = devicePath.empty() ? portName : devicePath;
    request.baudRate = baudRate;
    request.parity = parity;
    request.readTimeout = readTimeout;
    request.simulated = simulated;
    request.trace = Trace();
    const int portNumber = ComPortNumber(request.portName);
    if (simulated && portNumber == 0) {
        openFailed = true;
        openFailureStatus = kExitUsage;
        ReportProblem(kExitUsage,
                      "--sim puts the reader emulator behind COM1 to COM10, not " + request.portName);
        return nullptr;
    }
    const auto start = std::chrono::steady_clock::now();
    auto opened = std::make_unique<ReaderConnection>(request);
    if (opened->Handle() == nullptr) {
        openFailed = true;
        openFailureStatus = kExitNoPort;
        const OpenDiagnosis why =
            simulated ? OpenDiagnosis{"setup", request.portName,
                                      Format("the library refused %d baud, parity %d", baudRate, parity), ""}
            : IsNetworkPortName(request.portName)
                ? DiagnoseNetworkOpenFailure(request.portName)
                : DiagnoseOpenFailure(request.portName, portNumber, baudRate);
        std::fprintf(
            stderr, "nyqctl: cannot open %s%s at %d baud: %s\n", request.portName.c_str(),
            why.device.empty() || why.device == request.portName ? "" : (" (" + why.device + ")").c_str(),
            baudRate, why.message.c_str());
        if (!why.hint.empty()) {
            std::fprintf(stderr, "nyqctl: %s\n", why.hint.c_str());
        }
        if (json) {
            JsonRecord record;
            record.Set("ok", false).Set("exit", kExitNoPort).Set("port", request.portName);
            record.Set("device", why.device).Set("reason", why.reason).Set("message", why.message);
            record.Set("hint", why.hint);
            Emit(record, "");
        }
        emitted = true;
        return nullptr;
    }
    openMs = MsSince(start);
    connection = std::move(opened);
    return connection->Handle();
}

SimulatedReader* ToolContext::Simulator() const {
    return connection ? connection->Simulator() : nullptr;
}

Ps2Connection* ToolContext::OpenPs2Channel() {
    if (ps2Connection) {
        return ps2Connection.get();
    }
    if (checkingOnly) {
        stoppedAtOpen = true;
        return nullptr;
    }
    auto opened = std::make_unique<Ps2Connection>(simulated, Trace());
    if (opened->Handle() == nullptr) {
        JsonRecord details;
        details.Set("reason", "no-channel");
        ReportProblem(kExitNoPort,
                      simulated ? "NYQOpenPS2 opened no channel on the simulated keyboard controller"
                                : "NYQOpenPS2 opened no channel (no TVicHW32 here; --sim simulates the "
                                  "keyboard controller)",
                      details);
        return nullptr;
    }
    ps2Connection = std::move(opened);
    return ps2Connection.get();
}

TraceLog* ToolContext::Trace() {
    if (trace && !traceLog) {
        traceLog = std::make_unique<TraceLog>(stderr);
    }
    return traceLog.get();
}

void ToolContext::CloseReader() {
    connection.reset();
    ps2Connection.reset();
}

void ToolContext::Emit(const JsonRecord& record, const std::string& humanText) {
    Publish(record, humanText, false);
}

void ToolContext::Publish(const JsonRecord& record, const std::string& humanText, bool whileChecking) {
    emitted = true;
    if (checkingOnly && !whileChecking) {
        return;
    }
    if (!json) {
        std::fputs(humanText.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    PrintRecord(record);
}

void ToolContext::Say(const std::string& humanText) const {
    if (!json && !checkingOnly) {
        std::fputs(humanText.c_str(), stdout);
        std::fflush(stdout);
    }
}

void ToolContext::PrintRecord(const JsonRecord& record) {
    JsonRecord line;
    line.Set("command", commandName);
    if (step > 0) {
        line.Set("step", step);
    }
    line.Set("ok", true);
    if (openMs >= 0) {
        line.Set("open_ms", openMs);
        openMs = -1;
    }
    line.Merge(record);
    std::printf("%s\n", line.Text().c_str());
    std::fflush(stdout);
}

int ToolContext::ReportFailure(NYQHandle failedReader, const std::string& what, const JsonRecord& details) {
    const int code = NYQGetLastError(failedReader);
    std::fprintf(stderr, "nyqctl: %s failed: %s (%d: %s)\n", what.c_str(), ErrorName(code).c_str(), code,
                 ErrorMeaning(code).c_str());
    JsonRecord error;
    error.Set("code", code).Set("name", ErrorName(code)).Set("meaning", ErrorMeaning(code));
    JsonRecord record;
    record.Set("ok", false).Set("exit", kExitFailed).Set("failed", what).Set("error", error);
    record.Merge(details);
    Publish(record, "", true);
    return kExitFailed;
}

int ToolContext::ReportProblem(int status, const std::string& message, const JsonRecord& details) {
    std::fprintf(stderr, "nyqctl: %s\n", message.c_str());
    JsonRecord record;
    record.Set("ok", false).Set("exit", status).Set("message", message);
    record.Merge(details);
    Publish(record, "", true);
    return status;
}

void ToolContext::StartCommand(const std::string& name) {
    commandName = name;
    emitted = false;
    openFailed = false;
    stoppedAtOpen = false;
}

int ToolContext::FinishCommand(int status) {
    // The open's own status stands: a command learns only that there is no reader (and one written before
    // the statuses were told apart says 1 for that).
    if (openFailed && (status == kExitFailed || status == kExitNoPort)) {
        status = openFailureStatus;
    }
    if (json && !emitted && !checkingOnly) {
        JsonRecord record;
        record.Set("ok", status == kExitOk).Set("exit", status);
        PrintRecord(record);
    }
    emitted = true;
    return status;
}

}  // namespace nyq::tool
