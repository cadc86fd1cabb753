// SPDX-License-Identifier: MIT
// A failed open says why, found on the real node the library would have opened: a missing path, a
// node the user may not open, a port that another process holds, a device that is no serial line, and a
// pty, which has no modem lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "nyqctl_paths.h"
#include "pty/pseudo_terminal.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

using nlohmann::json;

json OpenFailure(const std::string& port, std::optional<uid_t> user = std::nullopt,
                 std::optional<gid_t> group = std::nullopt) {
    ToolProcess process(kNyqctlPath, {"--json", "--port", port, "status"}, "", user, group);
    const ToolRun run = process.Finish(std::chrono::milliseconds(30000));
    EXPECT_EQ(run.exitStatus, 3) << run.errorText;
    EXPECT_EQ(run.outputLines.size(), 1u) << run.errorText;
    if (run.outputLines.empty()) {
        return json::object();
    }
    json record = json::parse(run.outputLines[0]);
    // The same reason in words on standard error, for the person at the terminal.
    EXPECT_NE(run.errorText.find(record["message"].get<std::string>()), std::string::npos) << run.errorText;
    return record;
}

TEST(NyqctlOpenFailure, MissingDevice) {
    const json record = OpenFailure("/dev/ttyUSB-not-plugged-in");
    EXPECT_EQ(record["reason"], "missing");
    EXPECT_EQ(record["device"], "/dev/ttyUSB-not-plugged-in");
}

TEST(NyqctlOpenFailure, ComPortNamesItsDevice) {
    // COM10 is /dev/ttyS9, which a machine rarely has.
    struct stat node {};
    if (stat("/dev/ttyS9", &node) == 0) {
        GTEST_SKIP() << "this machine has /dev/ttyS9";
    }
    const json record = OpenFailure("COM10");
    EXPECT_EQ(record["reason"], "missing");
    EXPECT_EQ(record["device"], "/dev/ttyS9");
}

TEST(NyqctlOpenFailure, RegularFileIsNoSerialLine) {
    const std::string path = TemporaryPath("not-a-tty");
    std::ofstream(path) << "text";
    const json record = OpenFailure(path);
    EXPECT_EQ(record["reason"], "not-serial");
    EXPECT_NE(record["message"].get<std::string>().find("regular file"), std::string::npos);
}

TEST(NyqctlOpenFailure, PtyHasNoModemLines) {
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    const json record = OpenFailure(pty.SlavePath());
    EXPECT_EQ(record["reason"], "no-modem-lines");
    EXPECT_NE(record["message"].get<std::string>().find("pseudo-terminal"), std::string::npos);
    EXPECT_NE(record["hint"].get<std::string>().find("nyq-sim"), std::string::npos);
}

TEST(NyqctlOpenFailure, SerialDeviceServerSaysWhy) {
    // Nothing listens on a port that was free a moment ago: the connection is refused.
    int port = 0;
    {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port = ntohs(address.sin_port);
        (void)close(probe);
    }
    const json absent = OpenFailure("rfc2217://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(absent["reason"], "network");
    EXPECT_NE(absent["message"].get<std::string>().find(std::strerror(ECONNREFUSED)), std::string::npos);
    EXPECT_NE(absent["message"].get<std::string>().find("nothing listens on port " + std::to_string(port)),
              std::string::npos)
        << absent["message"];
    const json malformed = OpenFailure("rfc2217://127.0.0.1");
    EXPECT_EQ(malformed["reason"], "name");
}

TEST(NyqctlOpenFailure, PortHeldByAnotherProcess) {
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    // This process takes the port the way the library takes it.
    const int holder = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const json record = OpenFailure(pty.SlavePath());
    close(holder);
    EXPECT_EQ(record["reason"], "held");
    EXPECT_NE(record["message"].get<std::string>().find(std::to_string(getpid())), std::string::npos)
        << "the holder is named: " << record["message"];
}

TEST(NyqctlOpenFailure, PermissionDeniedNamesTheDialoutGroup) {
    std::optional<uid_t> user;
    std::optional<gid_t> group;
    if (getuid() == 0) {
        // Root opens any node: the open is tried as nobody.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            GTEST_SKIP() << "no user nobody to drop root's privileges to";
        }
        user = nobody->pw_uid;
        group = nobody->pw_gid;
        if (access(kNyqctlPath, X_OK) != 0) {
            GTEST_SKIP() << "nobody cannot run " << kNyqctlPath;
        }
    }
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0), 0);
    const json record = OpenFailure(pty.SlavePath(), user, group);
    EXPECT_EQ(record["reason"], "permission");
    EXPECT_NE(record["message"].get<std::string>().find("mode 000"), std::string::npos) << record["message"];
    EXPECT_NE(record["hint"].get<std::string>().find("dialout"), std::string::npos);
}

TEST(NyqctlOpenFailure, NameThatIsNoPort) {
    const json record = OpenFailure("ttyUSB0");
    EXPECT_EQ(record["reason"], "name");
}

}  // namespace
}  // namespace nyq::testing
