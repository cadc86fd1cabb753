// SPDX-License-Identifier: MIT
// The words of one step of `nyqctl run` or `nyqctl script`, split as a shell splits a command line:
// blanks separate words, single or double quotes keep blanks inside one ("control 12 '00 02 AA BB'"),
// and a # at the start of a word begins a comment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nyq::tool {

// Nothing for a quote that is not closed; an empty list for a blank or comment line.
std::optional<std::vector<std::string>> SplitStepWords(const std::string& line);

}  // namespace nyq::tool
