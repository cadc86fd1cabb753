// SPDX-License-Identifier: MIT
// Runs a command under the port filter (pty/port_filter.h) and answers its calls with a PortSupervisor
// until it ends: the common part of nyq-sim run and the tests' nyq_modem_lines.
#pragma once

#include <functional>

#include "pty/port_filter.h"
#include "pty/port_supervisor.h"

namespace nyq::sim {

// Exit statuses of RunSupervised besides the command's own.
constexpr int kExitCannotRun = 127;   // the command could not be started
constexpr int kExitUnsupported = 77;  // no seccomp user notification here, or the ptrace policy forbids it

struct SupervisedRun {
    char** command = nullptr;  // argv of the command, null-terminated; found on PATH
    FilteredOpens opens = FilteredOpens::kNone;
    // Called once the supervisor exists and before the command runs: the place to limit the lines
    // to one device, redirect opens and watch the outputs.
    std::function<void(PortSupervisor&)> prepare;
    // After the command has ended, its descendants that still run under the filter are answered for
    // up to this long (a Wine server lingers a few seconds); past it their supervised calls fail.
    int lingerMs = 0;
    // Names the tool in its messages on standard error.
    const char* toolName = "";
};

// The command's exit status (128 + the signal number when it was killed), or one of the statuses above
// after a message on standard error. Termination requests (SIGTERM, SIGHUP) are passed on to the
// command; a terminal's interrupt reaches it by itself, so SIGINT and SIGQUIT are ignored here.
int RunSupervised(const SupervisedRun& run, ModemLineState& lines);

}  // namespace nyq::sim
