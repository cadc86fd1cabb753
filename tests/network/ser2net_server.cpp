// SPDX-License-Identifier: MIT
#include "network/ser2net_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace nyq::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// `nyq-sim` ending with this status sets `unsupported`, which ends the retries and lets a test
// skip itself instead of failing.
constexpr int kUnsupportedStatus = 77;
// ser2net listens well within this long of its start, even on a loaded machine.
constexpr auto kStartWait = std::chrono::seconds(10);
// How long Stop polls for the supervisor's own end before it sends SIGKILL.
constexpr auto kStopWait = std::chrono::seconds(20);
// A port another test took between FreeTcpPort and ser2net's bind costs one more try.
constexpr int kStartTries = 3;

// A refused connection on the loopback returns at once, so this can be polled. A successful one is
// closed straight away, and ser2net sees a short-lived client before the test's own.
bool Connects(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    (void)close(fd);
    return connected;
}

// Gives 0 when the file is missing, empty or holds no number. Callers must test for a positive
// value: kill() with 0 or -1 would signal a whole group of processes.
pid_t PidFrom(const std::string& pidFile) {
    std::ifstream file(pidFile);
    long pid = 0;
    file >> pid;
    return static_cast<pid_t>(pid);
}

}  // namespace

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// socket is closed before returning, so the port is not reserved. Gives 0 on failure.
int FreeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    (void)close(fd);
    return port;
}

// Each attempt writes the configuration, forks the supervisor and polls until the port answers,
// the child ends or kStartWait runs out. Failure is left in the fields rather than thrown, so
// callers check Started().
Ser2netServer::Ser2netServer(std::vector<std::string> readerOptions) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/nyq_ser2net_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        whyNot = "no scratch folder";
        return;
    }
    folder = pattern;
    const std::string config = folder + "/ser2net.yaml";
    const std::string pidFile = folder + "/ser2net.pid";
    for (int attempt = 0; attempt < kStartTries && !started && !unsupported; ++attempt) {
        tcpPort = FreeTcpPort();
        {
            // The inner block closes the stream, so the whole configuration is on disk before
            // ser2net reads it.
            std::ofstream file(config);
            // The serial side is COM1's node, which the supervisor hands the reader's pty for; "local"
            // because a pty has no carrier to wait for.
            file << "connection: &reader\n"
                 << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << tcpPort << "\n"
                 << "  connector: serialdev,/dev/ttyS0,9600n81,local\n";
        }
        // With the options {"--cts", "off"} this becomes: run --com 1 --cts off -- ser2net -u -n
        // -d -c CONFIG -P PIDFILE.
        std::vector<std::string> arguments = {NYQ_SIM_PATH, "run", "--com", "1"};
        arguments.insert(arguments.end(), readerOptions.begin(), readerOptions.end());
        // -u: no UUCP lock files, which would keep tests running side by side off the same node name.
        for (const char* argument : {"--", SER2NET_PATH, "-u", "-n", "-d", "-c"}) {
            arguments.emplace_back(argument);
        }
        arguments.push_back(config);
        arguments.emplace_back("-P");
        arguments.push_back(pidFile);
        std::vector<char*> argv;
        // The pointers borrow the strings' storage, so `arguments` must not change from here until
        // execv.
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const std::string log = folder + "/ser2net.log";
        supervisor = fork();
        if (supervisor == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            (void)dup2(out, 1);
            (void)dup2(out, 2);
            execv(argv[0], argv.data());
            // _exit skips the exit handlers and stdio buffers copied from the test process. 127
            // differs from kUnsupportedStatus, so a failed exec counts as an ordinary failed
            // attempt.
            _exit(127);
        }
        const auto until = steady_clock::now() + kStartWait;
        while (steady_clock::now() < until) {
            int status = 0;
            // Checked before the port, so a supervisor already gone is not taken for a started one
            // when another process answers there. The child is reaped here, and -1 keeps Stop from
            // using its pid again.
            if (waitpid(supervisor, &status, WNOHANG) == supervisor) {
                supervisor = -1;
                unsupported = WIFEXITED(status) && WEXITSTATUS(status) == kUnsupportedStatus;
                // This is the raw wait status: on Linux, exit code 1 shows as 256.
                whyNot = "nyq-sim ended with status " + std::to_string(status) + " (see " + log + ")";
                break;
            }
            if (Connects(tcpPort)) {
                started = true;
                break;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        if (!started && supervisor > 0) {
            Stop();
            whyNot = "ser2net did not listen (see " + log + ")";
        }
    }
}

// The processes are stopped first, since they use the files in the folder.
Ser2netServer::~Ser2netServer() {
    Stop();
    if (!folder.empty()) {
        const std::string command = "rm -rf '" + folder + "'";
        (void)std::system(command.c_str());
    }
}

std::string Ser2netServer::PortName() const {
    return "rfc2217://127.0.0.1:" + std::to_string(tcpPort);
}

// The supervisor is left alone here; Stop reaps it later.
void Ser2netServer::Kill() {
    const pid_t pid = PidFrom(folder + "/ser2net.pid");
    if (pid > 0) {
        (void)kill(pid, SIGKILL);
    }
}

// The signal goes to ser2net, and the supervisor is expected to end with its command. Without a
// pid in the file nothing is signalled, and the wait runs until the supervisor ends or kStopWait
// is over. Repeated calls do nothing, because `supervisor` is then -1.
void Ser2netServer::Stop() {
    if (supervisor <= 0) {
        return;
    }
    const pid_t pid = PidFrom(folder + "/ser2net.pid");
    if (pid > 0) {
        (void)kill(pid, SIGTERM);
    }
    const auto until = steady_clock::now() + kStopWait;
    int status = 0;
    while (waitpid(supervisor, &status, WNOHANG) == 0) {
        if (steady_clock::now() >= until) {
            (void)kill(supervisor, SIGKILL);
            (void)waitpid(supervisor, &status, 0);
            break;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    supervisor = -1;
}

}  // namespace nyq::testing
