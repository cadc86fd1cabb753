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
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/modem_line_filter.h"
#include "tools/modem_line_state.h"
#include "tools/modem_line_supervisor.h"

namespace {

constexpr int kUsageError = 64;
constexpr int kCannotRun = 127;
constexpr int kUnsupported = 77;
constexpr int kPollMs = 50;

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

// The child's half: install the filter, hand its listener to the parent, wait until the parent
// holds it, then become COMMAND. A failure to install is reported as a message without a descriptor.
[[noreturn]] void RunChild(int channel, char** command) {
    std::string whyNot;
    const int listener = nyq::testing::InstallModemLineFilter(&whyNot);
    char tag = listener >= 0 ? 'L' : 'E';
    iovec payload{&tag, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    if (listener >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
    }
    if (sendmsg(channel, &message, 0) != 1) {
        _exit(kCannotRun);
    }
    if (listener < 0) {
        (void)!write(channel, whyNot.data(), whyNot.size());
        _exit(kUnsupported);
    }
    (void)close(listener);
    char ack = 0;
    if (read(channel, &ack, 1) != 1) {
        _exit(kCannotRun);
    }
    (void)close(channel);
    execvp(command[0], command);
    std::fprintf(stderr, "nyq_modem_lines: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(kCannotRun);
}

// The listener the child sent, or -1 (with the child's reason printed) when it had none.
int ReceiveListener(int channel) {
    char tag = 0;
    iovec payload{&tag, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(channel, &message, MSG_CMSG_CLOEXEC) != 1) {
        return -1;
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (tag == 'L' && header != nullptr && header->cmsg_type == SCM_RIGHTS) {
        int listener = -1;
        std::memcpy(&listener, CMSG_DATA(header), sizeof(int));
        return listener;
    }
    char reason[256] = {};
    const ssize_t length = read(channel, reason, sizeof reason - 1);
    std::fprintf(stderr, "nyq_modem_lines: %s\n",
                 length > 0 ? reason : "the modem-line filter was not installed");
    return -1;
}

// TIOCMGET's answer is written into the caller's memory, which needs the right to trace it; a
// ptrace policy that denies even a parent that right (Yama's ptrace_scope 2 or 3) rules the tool out.
bool CanReachMemoryOf(pid_t child) {
    const std::string path = "/proc/" + std::to_string(child) + "/mem";
    const int mem = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (mem < 0) {
        std::fprintf(stderr, "nyq_modem_lines: cannot reach the memory of the command (%s): %s\n",
                     path.c_str(), std::strerror(errno));
        return false;
    }
    (void)close(mem);
    return true;
}

int ExitStatusOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return kCannotRun;
}

volatile sig_atomic_t childPid = 0;

void ForwardSignal(int signal) {
    if (childPid > 0) {
        (void)kill(childPid, signal);
    }
}

// Termination requests go to COMMAND, whose exit then ends this tool; a terminal's interrupt reaches
// COMMAND by itself, so this process only has to outlive it.
void HandleSignals() {
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    (void)sigaction(SIGTERM, &forward, nullptr);
    (void)sigaction(SIGHUP, &forward, nullptr);
    (void)signal(SIGINT, SIG_IGN);
    (void)signal(SIGQUIT, SIG_IGN);
}

void Trace(FILE* trace, int lines) {
    std::fprintf(trace, "RTS=%s DTR=%s\n", (lines & TIOCM_RTS) != 0 ? "on" : "off",
                 (lines & TIOCM_DTR) != 0 ? "on" : "off");
    std::fflush(trace);
}

int Supervise(pid_t child, int listener, const Options& options) {
    nyq::testing::ModemLineState state;
    state.SetInputs(options.inputs);
    nyq::testing::ModemLineSupervisor supervisor(listener, state);
    FILE* trace = nullptr;
    if (options.tracePath != nullptr) {
        trace = std::fopen(options.tracePath, "a");
        if (trace == nullptr) {
            std::fprintf(stderr, "nyq_modem_lines: cannot open %s: %s\n", options.tracePath,
                         std::strerror(errno));
        } else {
            supervisor.OnOutputChange([trace](int lines) { Trace(trace, lines); });
        }
    }
    int status = 0;
    bool listening = true;
    for (;;) {
        if (listening &&
            supervisor.AnswerNext(kPollMs) == nyq::testing::ModemLineSupervisor::Outcome::kClosed) {
            listening = false;
        }
        const pid_t done = waitpid(child, &status, listening ? WNOHANG : 0);
        if (done == child) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            status = kCannotRun << 8;
            break;
        }
    }
    if (trace != nullptr) {
        (void)std::fclose(trace);
    }
    return ExitStatusOf(status);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        PrintUsage();
        return kUsageError;
    }
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        std::perror("nyq_modem_lines: socketpair");
        return kCannotRun;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("nyq_modem_lines: fork");
        return kCannotRun;
    }
    if (child == 0) {
        (void)close(channel[0]);
        RunChild(channel[1], options.command);
    }
    childPid = child;
    HandleSignals();
    (void)close(channel[1]);
    const int listener = ReceiveListener(channel[0]);
    if (listener < 0) {
        int status = 0;
        (void)waitpid(child, &status, 0);
        const int code = ExitStatusOf(status);
        return code == 0 ? kUnsupported : code;
    }
    if (!CanReachMemoryOf(child)) {
        (void)close(listener);
        (void)kill(child, SIGKILL);
        int status = 0;
        (void)waitpid(child, &status, 0);
        return kUnsupported;
    }
    const char ack = 'A';
    (void)!write(channel[0], &ack, 1);
    (void)close(channel[0]);
    return Supervise(child, listener, options);
}
