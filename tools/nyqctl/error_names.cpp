// SPDX-License-Identifier: MIT
#include "error_names.h"

#include <array>

#include "NYQLib.h"

namespace nyq::tool {
namespace {

struct ErrorText {
    const char* name;
    const char* meaning;
};

constexpr std::array<ErrorText, kLastErrorCode + 1> kErrorTexts{{
    {"NYQ_OK", "no error"},
    {"NYQ_ERR_GENERAL", "general failure"},
    {"NYQ_ERR_PORT_SETUP", "the port could not be opened, configured or have RTS raised"},
    {"NYQ_ERR_BAD_COMMAND", "the command code is not one the library builds"},
    {"NYQ_ERR_BAD_PARAM", "a command argument is missing or out of range"},
    {"NYQ_ERR_NOT_READY", "the reader is not ready (CTS low)"},
    {"NYQ_ERR_NO_MEMORY", "a frame or answer buffer could not be allocated"},
    {"NYQ_ERR_WRITE", "a write moved no byte"},
    {"NYQ_ERR_READ", "a read delivered no byte"},
    {"NYQ_ERR_BAD_RESPONSE", "the answer failed its checks (no STX, wrong LRC, or too few acknowledgements)"},
    {"(10)", "not recorded by the library"},
    {"NYQ_ERR_REFUSED", "the reader refused to start the firmware download"},
}};

}  // namespace

std::string ErrorName(int code) {
    if (code < 0 || code > kLastErrorCode) {
        return "unknown";
    }
    return kErrorTexts[static_cast<size_t>(code)].name;
}

std::string ErrorMeaning(int code) {
    if (code < 0 || code > kLastErrorCode) {
        return "a code the library does not record";
    }
    return kErrorTexts[static_cast<size_t>(code)].meaning;
}

}  // namespace nyq::tool
