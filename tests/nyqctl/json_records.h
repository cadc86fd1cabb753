// SPDX-License-Identifier: MIT
// The results of a tool run with --json: one JSON object per line of its standard output.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_process.h"

namespace nyq::testing {

// Throws on a line that is no JSON, which fails the test that asked.
inline std::vector<nlohmann::json> JsonRecords(const ToolRun& run) {
    std::vector<nlohmann::json> records;
    for (const std::string& line : run.outputLines) {
        records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

}  // namespace nyq::testing
