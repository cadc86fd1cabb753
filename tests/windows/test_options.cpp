// SPDX-License-Identifier: MIT
#include "test_options.h"

#include <cstdio>
#include <cstring>

namespace nyq::wintest {

// The options keep pointers into argv rather than copies, so argv must outlive them. Options not
// given keep the value the caller passed in, and a failed parse may leave some fields already
// changed.
bool ParseTestOptions(int argc, char** argv, bool withDll, TestOptions* options) {
    if (withDll && argc < 2) {
        std::fprintf(stderr, "usage: %s DLL [OPTIONS] (see test_options.h)\n", argv[0]);
        return false;
    }
    const int firstOption = withDll ? 2 : 1;
    options->dllPath = withDll ? argv[1] : nullptr;
    bool ctsGiven = false;
    // Options come in pairs of name and value, hence the step of two. With a DLL and "--port COM3
    // --cts", argc is 5: i = 2 takes COM3, and i = 4 finds no value and fails.
    for (int i = firstOption; i < argc; i += 2) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            std::fprintf(stderr, "%s needs a value\n", option);
            return false;
        }
        if (std::strcmp(option, "--port") == 0) {
            options->portName = value;
        } else if (std::strcmp(option, "--reader-port") == 0) {
            options->readerPortName = value;
        } else if (std::strcmp(option, "--firmware") == 0) {
            options->firmwarePath = value;
        } else if (std::strcmp(option, "--missing-port") == 0) {
            options->missingPortName = value;
        } else if (std::strcmp(option, "--not-serial-port") == 0) {
            options->notSerialPortName = value;
        } else if (std::strcmp(option, "--cts") == 0 &&
                   (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0)) {
            options->ctsOn = std::strcmp(value, "on") == 0;
            ctsGiven = true;
        } else {
            // Also reached by --cts with a value other than on or off.
            std::fprintf(stderr, "unknown option %s %s\n", option, value);
            return false;
        }
    }
    // ctsOn alone cannot tell "off" from not given, as both are false; ctsGiven makes the
    // difference.
    if ((options->portName != nullptr || options->readerPortName != nullptr) && !ctsGiven) {
        std::fprintf(stderr, "--port and --reader-port need --cts on|off\n");
        return false;
    }
    // True when exactly one of the two is missing; both or neither pass.
    if ((options->readerPortName == nullptr) != (options->firmwarePath == nullptr)) {
        std::fprintf(stderr, "--reader-port and --firmware go together\n");
        return false;
    }
    return true;
}

}  // namespace nyq::wintest
