// SPDX-License-Identifier: MIT
// A word where a command is wanted that names none ("nyqctl statsu"), found before CLI11's own message,
// which says only that a subcommand is required, and named with the nearest command.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nyq::tool {

struct UnknownCommand {
    std::string word;     // the word as given
    std::string path;     // the commands before it ("" at the top, "config " under config)
    std::string nearest;  // the nearest command there, or "" when none is near
};

// Walks `words` (a command line without the program's name) through `app`'s commands, skipping options
// and their values, and gives the first word that stands where a command is required but names none.
std::optional<UnknownCommand> FindUnknownCommand(CLI::App& app, const std::vector<std::string>& words);

// "unknown command "statsu": did you mean "status"?" (or the list of commands where none is near).
std::string UnknownCommandMessage(CLI::App& app, const UnknownCommand& unknown);

// The number of single-character edits (insertions, deletions, substitutions, swaps of neighbours)
// between two words.
size_t EditDistance(const std::string& a, const std::string& b);

}  // namespace nyq::tool
