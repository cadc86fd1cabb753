// SPDX-License-Identifier: MIT
// Runs a program to its end as a child process, for the tests of the command-line tools, and gives its
// exit status. The child's environment is the test's own with a few changes, made before the fork: a
// test runs threads, and the child of a threaded process may call little but exec.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace nyq::testing {

// "NAME=VALUE" sets NAME, a bare "NAME" removes it.
using EnvironmentChanges = std::vector<std::string>;

inline std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const std::string& change : changes) {
        const std::string prefix = change.substr(0, change.find('=')) + "=";
        environment.erase(
            std::remove_if(environment.begin(), environment.end(),
                           [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; }),
            environment.end());
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

inline std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The exit status of the program arguments[0] (a path, not looked up), -1 if it did not exit; 127
// when it cannot be run.
inline int ExitStatusOf(std::vector<std::string> arguments, const EnvironmentChanges& changes = {}) {
    std::vector<std::string> environment = ChangedEnvironment(changes);
    const std::vector<char*> argv = PointersTo(arguments);
    const std::vector<char*> envp = PointersTo(environment);
    const pid_t child = fork();
    if (child == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace nyq::testing
