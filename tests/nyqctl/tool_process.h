// SPDX-License-Identifier: MIT
// A tool of this project run as a child process, as a script or a test rig runs it: its standard
// output is read line by line while it runs, it can be sent a signal, and its exit status is waited
// for. Optionally it runs as another user (the tests run as root; some must not).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nyq::testing {

struct ToolRun {
    int exitStatus = -1;  // the status passed to exit, or 128 + the signal that ended the process
    std::vector<std::string> outputLines;
    std::string errorText;
};

class ToolProcess {
  public:
    // Starts `program` with `arguments`; `input` is written to its standard input, which is then closed.
    // With `user` set, the child takes that user's and group's ids before it starts the program.
    ToolProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& input = "", std::optional<uid_t> user = std::nullopt,
                std::optional<gid_t> group = std::nullopt);
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;
    // Kills a child that is still running.
    ~ToolProcess();

    bool Started() const { return pid > 0; }
    // The next line of standard output (without its end), or nothing once `limit` has passed or the
    // output has ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
    void Signal(int signalNumber);
    // Waits for the end (killing the child after `limit`) and returns the rest of its output.
    ToolRun Finish(std::chrono::milliseconds limit);

  private:
    bool FillOutput(std::chrono::steady_clock::time_point deadline);
    void DrainErrors();

    pid_t pid = -1;
    int outputFd = -1;
    int errorFd = -1;
    std::string pendingOutput;
    std::string errorText;
    bool outputEnded = false;
};

// Runs a tool to its end within `limit`.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& input = "",
                std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

}  // namespace nyq::testing
