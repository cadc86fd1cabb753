// SPDX-License-Identifier: MIT
// Where the tools under test and the files the tests make are.
#pragma once

#include <unistd.h>

#include <string>

namespace nyq::testing {

constexpr const char* kNyqctlPath = NYQCTL_PATH;
constexpr const char* kMkFirmwarePath = NYQ_MKFIRMWARE_PATH;

// A path in the test's build directory that no other test process uses at the same time.
inline std::string TemporaryPath(const std::string& name) {
    return std::string(NYQ_TOOL_TEST_DIR) + "/" + std::to_string(getpid()) + "-" + name;
}

}  // namespace nyq::testing
