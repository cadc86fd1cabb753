// SPDX-License-Identifier: MIT
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace nyq::testing {
namespace {

// Runs a program as a child process with pipes on its three standard streams, and gathers its
// output lines, error text and exit status within a time limit. The constructor forks and feeds
// the input; ReadLine and Finish then wait through FillOutput, which collects both streams so that
// neither pipe fills up and blocks the child. Unread output stays in pendingOutput between calls.
// Finish reaps the child and clears pid, after which Signal and the destructor leave the process
// alone.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, because poll would take that as a wait without end.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Appends what `fd` has now to `text`; false once it has ended.
bool ReadAvailable(int fd, std::string* text) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text->append(buffer, static_cast<size_t>(got));
        return true;
    }
    // A read of 0 bytes is the end of the stream; having nothing to read just now is not.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

}  // namespace

ToolProcess::ToolProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, std::optional<uid_t> user, std::optional<gid_t> group) {
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the new program; the copies dup2 makes
    // stay open. Otherwise the child would hold the write end of its own input and never see it
    // end.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into words, so this must come after the last insertion, which could move
    // the strings.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        // The group goes first, since a process that has given up root may no longer change it.
        if ((group && setgid(*group) != 0) || (user && setuid(*user) != 0)) {
            _exit(126);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // While the parent held these write ends, the output would never come to an end.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid > 0 && !input.empty()) {
        // Small inputs only: the pipe holds them whole.
        (void)!write(inPipe[1], input.data(), input.size());
    }
    close(inPipe[1]);
    outputFd = outPipe[0];
    errorFd = errPipe[0];
    fcntl(outputFd, F_SETFL, O_NONBLOCK);
    fcntl(errorFd, F_SETFL, O_NONBLOCK);
}

ToolProcess::~ToolProcess() {
    if (pid > 0) {
        // Only a child that Finish has not reaped gets here; waiting for it leaves no zombie.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outputFd >= 0) {
        close(outputFd);
    }
    if (errorFd >= 0) {
        close(errorFd);
    }
}

void ToolProcess::DrainErrors() {
    while (errorFd >= 0 && ReadAvailable(errorFd, &errorText)) {
        pollfd entry{errorFd, POLLIN, 0};
        if (poll(&entry, 1, 0) <= 0) {
            break;
        }
    }
}

bool ToolProcess::FillOutput(std::chrono::steady_clock::time_point deadline) {
    pollfd entries[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    if (poll(entries, 2, RemainingMs(deadline)) <= 0) {
        return false;
    }
    // Any event counts, not just POLLIN: a closed pipe may report only a hang-up, and the read
    // then finds the end.
    if (entries[1].revents != 0) {
        DrainErrors();
    }
    if (entries[0].revents != 0 && !ReadAvailable(outputFd, &pendingOutput)) {
        outputEnded = true;
    }
    return true;
}

std::optional<std::string> ToolProcess::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const size_t end = pendingOutput.find('\n');
        if (end != std::string::npos) {
            std::string line = pendingOutput.substr(0, end);
            pendingOutput.erase(0, end + 1);
            return line;
        }
        // A wait cut short before the deadline, as by a signal, goes round again. An unfinished
        // line stays in pendingOutput.
        if (outputEnded || RemainingMs(deadline) == 0 ||
            (!FillOutput(deadline) && RemainingMs(deadline) == 0)) {
            return std::nullopt;
        }
    }
}

void ToolProcess::Signal(int signalNumber) {
    if (pid > 0) {
        kill(pid, signalNumber);
    }
}

ToolRun ToolProcess::Finish(std::chrono::milliseconds limit) {
    ToolRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!outputEnded && RemainingMs(deadline) > 0) {
        FillOutput(deadline);
    }
    int status = 0;
    pid_t ended = 0;
    // waitpid gives 0 while the child runs. It is asked before the clock, so a child that has
    // already ended is reaped even when the time is up.
    while (pid > 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0 && RemainingMs(deadline) > 0) {
        DrainErrors();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid > 0 && ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
    DrainErrors();
    // A child killed at the limit by SIGKILL, signal 9, gives 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (std::optional<std::string> line; (line = ReadLine(std::chrono::milliseconds(0)));) {
        run.outputLines.push_back(*line);
    }
    // Text after the last newline still counts as a line.
    if (!pendingOutput.empty()) {
        run.outputLines.push_back(pendingOutput);
    }
    run.errorText = errorText;
    return run;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& input, std::chrono::milliseconds limit) {
    ToolProcess process(program, arguments, input);
    return process.Finish(limit);
}

}  // namespace nyq::testing
