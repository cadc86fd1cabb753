// SPDX-License-Identifier: MIT
// Any port name and any line settings: the name matcher accepts exactly COM1 to COM10 in any letter
// case, an open of a name that is not matched touches no port, and NYQConfigCOM with any six values
// (and the restore form) succeeds only for settings within their ranges and in a format that Windows
// takes, and the session still answers afterwards. A session of its own per input.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "fuzz_session.h"
#include "serial/port_settings.h"

namespace {

// The index the matcher must give `name`: 0 for COM1 to 9 for COM10, else -1.
int ExpectedIndex(const std::string& name) {
    if (name.size() < 4 || name.size() > 5 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M') {
        return -1;
    }
    const std::string number = name.substr(3);
    for (int n = 1; n <= 10; ++n) {
        if (number == std::to_string(n)) {
            return n - 1;
        }
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nyq::fuzz::FuzzInput input(data, size);
    const std::vector<uint8_t> nameBytes = input.Chunk();
    const std::string name(nameBytes.begin(), nameBytes.end());
    if (nyq::MatchPortName(name.c_str()) != ExpectedIndex(name.c_str())) {
        std::abort();  // the matcher reads up to the first zero, as the host's string ends there
    }

    nyq::fuzz::FuzzSession fuzz(nullptr);
    // Only COM3 has a line behind it, and the session holds it: any other name opens nothing and touches
    // no port.
    const int opensBefore = fuzz.line->OpenCount();
    nyq::CNYQ* other =
        nyq::OpenReader(name.c_str(), static_cast<int>(input.Long()), static_cast<int>(input.Byte()),
                        static_cast<int>(input.Word()), fuzz.platform);
    const bool ownLine = ExpectedIndex(name.c_str()) == nyq::fuzz::FuzzSession::kPortNumber - 1;
    if (other != nullptr && (!ownLine || NYQClose(nyq::ToHandle(other)) != 1)) {
        std::abort();
    }
    if (!ownLine && fuzz.line->OpenCount() != opensBefore) {
        std::abort();
    }

    for (int call = 0; call < 4 && !input.Empty(); ++call) {
        const int restore = input.Byte() & 0x01;
        const int baudRate = static_cast<int>(input.Long());
        const int dataBits = static_cast<int8_t>(input.Byte());
        const int parity = static_cast<int8_t>(input.Byte());
        const int stopBits = static_cast<int8_t>(input.Byte());
        const int flowControl = static_cast<int8_t>(input.Byte());
        const int result =
            NYQConfigCOM(fuzz.handle, restore, baudRate, dataBits, parity, stopBits, flowControl);
        if (result != 0 && result != 1) {
            std::abort();
        }
        nyq::PortSettings asked;
        asked.portIndex = 2;
        asked.baudRate = baudRate;
        asked.dataBits = dataBits;
        asked.parity = parity;
        asked.stopBits = stopBits;
        asked.flowControl = flowControl;
        if (restore == 0 && result == 1 &&
            (!nyq::IsValid(asked) || !nyq::platform::IsSupported(nyq::ToLineSettings(asked)))) {
            std::abort();  // settings out of range, or a format no backend frames, never reach the line
        }
    }
    // Whatever was asked, the session still answers.
    if (NYQGetStatus(fuzz.handle) != 1) {
        std::abort();
    }
    return 0;
}
