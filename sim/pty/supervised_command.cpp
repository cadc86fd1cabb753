// SPDX-License-Identifier: MIT
#include "pty/supervised_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace nyq::sim {
namespace {

constexpr int kPollMs = 50;

// The child's half: install the filter, hand its listener to the parent, wait until the parent
// holds it, then become the command. A failure to install is reported as a message without a
// descriptor.
[[noreturn]] void RunChild(int channel, const SupervisedRun& run) {
    std::string whyNot;
    const int listener = InstallPortFilter(run.opens, &whyNot);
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
        _exit(kExitCannotRun);
    }
    if (listener < 0) {
        (void)!write(channel, whyNot.data(), whyNot.size());
        _exit(kExitUnsupported);
    }
    (void)close(listener);
    char ack = 0;
    if (read(channel, &ack, 1) != 1) {
        _exit(kExitCannotRun);
    }
    (void)close(channel);
    execvp(run.command[0], run.command);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", run.toolName, run.command[0], std::strerror(errno));
    _exit(kExitCannotRun);
}

// The listener the child sent, or -1 (with the child's reason printed) when it had none.
int ReceiveListener(int channel, const char* toolName) {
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
    std::fprintf(stderr, "%s: %s\n", toolName, length > 0 ? reason : "the port filter was not installed");
    return -1;
}

// TIOCMGET's answer is written into the caller's memory, which needs the right to trace it; a
// ptrace policy that denies even a parent that right (Yama's ptrace_scope 2 or 3) rules the tool out.
bool CanReachMemoryOf(pid_t child, const char* toolName) {
    const std::string path = "/proc/" + std::to_string(child) + "/mem";
    const int mem = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (mem < 0) {
        std::fprintf(stderr, "%s: cannot reach the memory of the command (%s): %s\n", toolName, path.c_str(),
                     std::strerror(errno));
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
    return kExitCannotRun;
}

volatile sig_atomic_t childPid = 0;
volatile sig_atomic_t endRequested = 0;

// A command that has not ended this long after SIGTERM or SIGHUP was passed on to it is killed: the
// tool ends on those signals whatever the command does with them.
constexpr int kEndGraceMs = 3000;

void ForwardSignal(int signal) {
    endRequested = 1;
    if (childPid > 0) {
        (void)kill(childPid, signal);
    }
}

void HandleSignals() {
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    (void)sigaction(SIGTERM, &forward, nullptr);
    (void)sigaction(SIGHUP, &forward, nullptr);
    (void)signal(SIGINT, SIG_IGN);
    (void)signal(SIGQUIT, SIG_IGN);
}

int Supervise(pid_t child, PortSupervisor& supervisor, int lingerMs) {
    int status = 0;
    bool childRunning = true;
    bool listening = true;
    std::chrono::steady_clock::time_point lingerEnd;
    std::chrono::steady_clock::time_point killAt;
    bool ending = false;
    while (childRunning || listening) {
        if (endRequested != 0 && !ending) {
            ending = true;
            killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndGraceMs);
        }
        if (ending && !childRunning) {
            // The descendants that linger are not waited for once the tool is asked to end.
            break;
        }
        if (ending && std::chrono::steady_clock::now() >= killAt) {
            (void)kill(child, SIGKILL);
        }
        if (listening && supervisor.AnswerNext(kPollMs) == PortSupervisor::Outcome::kClosed) {
            listening = false;
        }
        if (childRunning) {
            const bool wait = !listening && !ending;
            const pid_t done = waitpid(child, &status, wait ? 0 : WNOHANG);
            if (!listening && ending && done == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
            if (done == child || (done < 0 && errno != EINTR)) {
                if (done < 0) {
                    status = kExitCannotRun << 8;
                }
                childRunning = false;
                lingerEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(lingerMs);
            }
        } else if (std::chrono::steady_clock::now() >= lingerEnd) {
            break;
        }
    }
    return ExitStatusOf(status);
}

}  // namespace

int RunSupervised(const SupervisedRun& run, ModemLineState& lines) {
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        std::fprintf(stderr, "%s: socketpair: %s\n", run.toolName, std::strerror(errno));
        return kExitCannotRun;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "%s: fork: %s\n", run.toolName, std::strerror(errno));
        return kExitCannotRun;
    }
    if (child == 0) {
        (void)close(channel[0]);
        RunChild(channel[1], run);
    }
    childPid = child;
    HandleSignals();
    (void)close(channel[1]);
    const int listener = ReceiveListener(channel[0], run.toolName);
    if (listener < 0 || !CanReachMemoryOf(child, run.toolName)) {
        if (listener >= 0) {
            (void)close(listener);
            (void)kill(child, SIGKILL);
        }
        (void)close(channel[0]);
        int status = 0;
        (void)waitpid(child, &status, 0);
        const int code = ExitStatusOf(status);
        return listener >= 0 || code == 0 ? kExitUnsupported : code;
    }
    PortSupervisor supervisor(listener, lines);
    if (run.prepare) {
        run.prepare(supervisor);
    }
    const char ack = 'A';
    (void)!write(channel[0], &ack, 1);
    (void)close(channel[0]);
    return Supervise(child, supervisor, run.lingerMs);
}

}  // namespace nyq::sim
