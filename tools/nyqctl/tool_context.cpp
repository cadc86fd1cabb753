#include <cstdio>

#include "commands.h"
#include "error_names.h"
#include "reader_connection.h"
#include "session/reader_open.h"

namespace nyq::tool {

ToolContext::ToolContext() = default;

ToolContext::~ToolContext() {
    CloseReader();
}

void ToolContext::AddGlobalOptions(CLI::App& app) {
    app.add_option("--port", portName, "COM port of the reader, COM1 to COM10 (COMn is /dev/ttyS{n-1})")
        ->capture_default_str();
    app.add_option("--device", devicePath, "tty device to use for the port instead of /dev/ttyS{n-1}");
    app.add_option("--baud", baudRate, "baud rate")->capture_default_str()->check(CLI::PositiveNumber);
    app.add_option("--parity", parity, "parity: 0 none, 1 even, 2 odd, 3 mark, 4 space")
        ->capture_default_str()
        ->check(CLI::Range(0, 4));
    app.add_option("--timeout", readTimeout, "read timeout in milliseconds (0: the library's default)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--sim", simulated, "talk to the built-in reader emulator instead of a port");
    app.get_option("--sim")->excludes("--device");
}

NYQHandle ToolContext::OpenReader() {
    CloseReader();
    const int portIndex = nyq::MatchPortName(portName.c_str());
    if (portIndex < 0) {
        std::fprintf(stderr, "nyqctl: %s is not a port name the library opens (COM1 to COM10)\n",
                     portName.c_str());
        return nullptr;
    }
    if (simulated) {
        connection = SimulatedReaderConnection(portIndex + 1);
    } else if (!devicePath.empty()) {
        connection = DevicePathConnection(devicePath);
    } else {
        connection = SystemPortConnection();
    }
    CNYQ* session = nyq::OpenReader(portName.c_str(), baudRate, parity, readTimeout, connection->Platform());
    if (session == nullptr) {
        std::fprintf(stderr, "nyqctl: cannot open %s%s%s at %d baud\n", portName.c_str(),
                     devicePath.empty() ? "" : " on ", devicePath.c_str(), baudRate);
        connection.reset();
        return nullptr;
    }
    reader = ToHandle(session);
    return reader;
}

SimulatedReader* ToolContext::Simulator() const {
    return connection ? connection->Simulator() : nullptr;
}

void ToolContext::CloseReader() {
    if (reader != nullptr) {
        NYQClose(reader);
        reader = nullptr;
    }
    connection.reset();
}

int ToolContext::ReportFailure(NYQHandle failedReader, const std::string& what) const {
    const int code = NYQGetLastError(failedReader);
    std::fprintf(stderr, "nyqctl: %s failed: %s (%d: %s)\n", what.c_str(), ErrorName(code).c_str(), code,
                 ErrorMeaning(code).c_str());
    return kExitFailed;
}

}  // namespace nyq::tool
