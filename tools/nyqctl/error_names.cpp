// SPDX-License-Identifier: MIT
#include "error_names.h"

#include <array>

#include "NYQLib.h"

namespace nyq::tool {
namespace {

// The header's table, word for word (scripts/check-error-table.py checks it).
struct ErrorText {
    const char* name;
    const char* meaning;
};

constexpr std::array<ErrorText, kLastErrorCode + 1> kErrorTexts{{
    {"NYQ_OK", "no error"},
    {"NYQ_ERR_GENERAL", "general failure (also: a failed exchange whose code was still 0)"},
    {"NYQ_ERR_PORT_SETUP", "the port could not be opened, configured or have RTS raised"},
    {"NYQ_ERR_BAD_COMMAND", "NYQControl was given a code that it does not build (25, 26, above 27)"},
    {"NYQ_ERR_BAD_PARAM", "a command argument is missing or out of range"},
    {"NYQ_ERR_NOT_READY", "the reader is not ready (CTS low, no override); also for a null handle"},
    {"NYQ_ERR_NO_MEMORY", "a frame or answer buffer could not be allocated"},
    {"NYQ_ERR_WRITE", "a write moved no byte"},
    {"NYQ_ERR_READ", "a read delivered no byte"},
    {"NYQ_ERR_BAD_RESPONSE", "an answer failed its checks (STX, LRC), or too few records acknowledged"},
    {"(10)", "never recorded by the library"},
    {"NYQ_ERR_REFUSED", "a firmware download could not start, or NYQClose was refused in a callback"},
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
