// SPDX-License-Identifier: MIT
// nyq_modem_lines: runs a command with modem lines on ports that have none.
//
//   nyq_modem_lines [--cts on|off] [--dsr on|off] [--dcd on|off] [--ring on|off] [--trace FILE]
//                   -- COMMAND ARGS...
//
// A pseudo-terminal stands in well for a serial port except for its modem lines: TIOCMGET, TIOCMSET,
// TIOCMBIS and TIOCMBIC fail on it with ENOTTY. This tool runs COMMAND under a seccomp filter that
// passes exactly those ioctls to this process, which answers them for every tty the command and its
// descendants use: RTS and DTR keep whatever the command last set (both start low), and CTS, DSR,
// DCD and RI read as the options say (all off unless given). Every other system call, and a modem-line
// ioctl on a descriptor that is no tty, runs as it would without the tool. COMMAND runs with
// no_new_privs set (a filter requires it), so set-user-ID bits of what it runs have no effect.
//
// With --trace, every change of RTS or DTR appends one line "RTS=on DTR=off" to FILE, so that a test
// script can check what the command did to the lines.
//
// The tool exits with COMMAND's exit status (128 + the signal number when it was killed), 127 when
// COMMAND cannot be run, 64 on a usage error, and 77 when the kernel offers no seccomp user
// notification (or forbids it) or the ptrace policy keeps this process out of its child's memory, in
// which case COMMAND is not run; a script may treat 77 as "skipped".
//
// Example, a Wine test on a pty with the reader reporting ready:
//   nyq_modem_lines --cts on -- wine nyq_wine_tests.exe
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pty/modem_line_state.h"
#include "pty/supervised_command.h"

namespace {

constexpr int kUsageError = 64;

struct Options {
    int inputs = 0;
    const char* tracePath = nullptr;
    char** command = nullptr;
};

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: nyq_modem_lines [--cts on|off] [--dsr on|off] [--dcd on|off] [--ring on|off]\n"
                 "                       [--trace FILE] -- COMMAND ARGS...\n");
}

bool ParseLevel(const char* text, bool* on) {
    const std::string value = text;
    if (value == "on" || value == "1") {
        *on = true;
        return true;
    }
    if (value == "off" || value == "0") {
        *on = false;
        return true;
    }
    return false;
}

int InputBit(const std::string& option) {
    if (option == "--cts") {
        return TIOCM_CTS;
    }
    if (option == "--dsr") {
        return TIOCM_DSR;
    }
    if (option == "--dcd") {
        return TIOCM_CD;
    }
    if (option == "--ring") {
        return TIOCM_RI;
    }
    return 0;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            if (i + 1 >= argc) {
                return false;
            }
            options->command = argv + i + 1;
            return true;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        if (option == "--trace") {
            options->tracePath = value;
            continue;
        }
        const int bit = InputBit(option);
        bool on = false;
        if (bit == 0 || !ParseLevel(value, &on)) {
            return false;
        }
        options->inputs = on ? (options->inputs | bit) : (options->inputs & ~bit);
    }
    return false;
}

void Trace(FILE* trace, int lines) {
    std::fprintf(trace, "RTS=%s DTR=%s\n", (lines & TIOCM_RTS) != 0 ? "on" : "off",
                 (lines & TIOCM_DTR) != 0 ? "on" : "off");
    std::fflush(trace);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        PrintUsage();
        return kUsageError;
    }
    FILE* trace = nullptr;
    if (options.tracePath != nullptr) {
        trace = std::fopen(options.tracePath, "a");
        if (trace == nullptr) {
            std::fprintf(stderr, "nyq_modem_lines: cannot open %s: %s\n", options.tracePath,
                         std::strerror(errno));
        }
    }
    nyq::sim::ModemLineState lines;
    lines.SetInputs(options.inputs);
    nyq::sim::SupervisedRun run;
    run.command = options.command;
    run.toolName = "nyq_modem_lines";
    run.prepare = [trace](nyq::sim::PortSupervisor& supervisor) {
        if (trace != nullptr) {
            supervisor.OnOutputChange([trace](int now) { Trace(trace, now); });
        }
    };
    const int status = nyq::sim::RunSupervised(run, lines);
    if (trace != nullptr) {
        (void)std::fclose(trace);
    }
    return status;
}
