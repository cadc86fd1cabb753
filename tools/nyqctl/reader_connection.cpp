// SPDX-License-Identifier: MIT
#include "reader_connection.h"

#include "session/reader_open.h"
#include "simulated_reader.h"
#include "trace_platform.h"

namespace nyq::tool {

ReaderConnection::ReaderConnection(const OpenRequest& request) {
    if (!request.simulated && request.trace == nullptr) {
        handle = NYQOpen(request.portName.c_str(), request.baudRate, request.parity, request.readTimeout);
        return;
    }
    platform::Platform* below = &platform::OsPlatform();
    if (request.simulated) {
        simulator = std::make_unique<SimulatedReader>(ComPortNumber(request.portName));
        below = &simulator->Platform();
    }
    if (request.trace != nullptr) {
        tracer = std::make_unique<TracePlatform>(*below, *request.trace);
        below = tracer.get();
    }
    CNYQ* session = nyq::OpenReader(request.portName.c_str(), request.baudRate, request.parity,
                                    request.readTimeout, *below);
    handle = session != nullptr ? ToHandle(session) : nullptr;
}

ReaderConnection::~ReaderConnection() {
    // The session goes first: its close still uses the platforms below it.
    if (handle != nullptr) {
        NYQClose(handle);
    }
}

int ComPortNumber(const std::string& portName) {
    return nyq::MatchPortName(portName.c_str()) + 1;
}

}  // namespace nyq::tool
