// SPDX-License-Identifier: MIT
#include "unknown_command.h"

#include <algorithm>

namespace nyq::tool {
namespace {

std::vector<CLI::App*> CommandsOf(CLI::App& app) {
    return app.get_subcommands([](CLI::App*) { return true; });
}

CLI::App* CommandNamed(CLI::App& app, const std::string& word) {
    for (CLI::App* command : CommandsOf(app)) {
        if (command->check_name(word)) {
            return command;
        }
    }
    return nullptr;
}

// The option `name` of `app` or of a command above it (the global options are taken after a command).
const CLI::Option* OptionNamed(CLI::App* app, const std::string& name) {
    for (; app != nullptr; app = app->get_parent()) {
        if (const CLI::Option* option = app->get_option_no_throw(name)) {
            return option;
        }
    }
    return nullptr;
}

// A word this far from a command is taken for a slip of that command: two edits, or one in a short word.
bool IsNear(const std::string& word, const std::string& name) {
    const size_t distance = EditDistance(word, name);
    return distance <= (name.size() <= 4 ? 1u : 2u) || (word.size() >= 3 && name.rfind(word, 0) == 0);
}

}  // namespace

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::optional<UnknownCommand> FindUnknownCommand(CLI::App& app, const std::vector<std::string>& words) {
    CLI::App* current = &app;
    std::string path;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            return std::nullopt;
        }
        if (word.size() > 1 && word[0] == '-') {
            const size_t equals = word.find('=');
            const CLI::Option* option = OptionNamed(current, word.substr(0, equals));
            if (option == nullptr) {
                // An option no command knows is the parser's to name: what follows it may be its value.
                return std::nullopt;
            }
            // The value of an option that takes one is no command ("--port COM3").
            if (equals == std::string::npos && option->get_expected_min() > 0) {
                ++i;
            }
            continue;
        }
        if (CLI::App* command = CommandNamed(*current, word)) {
            path += command->get_name() + " ";
            current = command;
            continue;
        }
        if (current->get_require_subcommand_min() == 0) {
            // An argument of the command: the rest of the line is its own.
            return std::nullopt;
        }
        UnknownCommand unknown{word, path, ""};
        size_t best = std::string::npos;
        for (CLI::App* command : CommandsOf(*current)) {
            const std::string& name = command->get_name();
            const size_t distance = EditDistance(word, name);
            if (IsNear(word, name) && (best == std::string::npos || distance < best)) {
                best = distance;
                unknown.nearest = name;
            }
        }
        return unknown;
    }
    return std::nullopt;
}

std::string UnknownCommandMessage(CLI::App& app, const UnknownCommand& unknown) {
    std::string message = "unknown command \"" + unknown.path + unknown.word + "\"";
    if (!unknown.nearest.empty()) {
        return message + ": did you mean \"" + unknown.path + unknown.nearest + "\"?";
    }
    CLI::App* place = &app;
    std::string names;
    size_t start = 0;
    while (start < unknown.path.size()) {
        const size_t end = unknown.path.find(' ', start);
        place = CommandNamed(*place, unknown.path.substr(start, end - start));
        start = end + 1;
    }
    for (CLI::App* command : CommandsOf(*place)) {
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return message + "; the commands " + (unknown.path.empty() ? "" : "of " + unknown.path) + "are: " + names;
}

}  // namespace nyq::tool
