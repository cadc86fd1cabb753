// SPDX-License-Identifier: MIT
// The names and meanings of the session's error codes, as nyqctl prints them.
#pragma once

#include <string>

namespace nyq::tool {

// "NYQ_ERR_BAD_PARAM" for 4; "unknown" for a code the library never records.
std::string ErrorName(int code);
std::string ErrorMeaning(int code);
// The highest code that has a name.
constexpr int kLastErrorCode = 11;

}  // namespace nyq::tool
