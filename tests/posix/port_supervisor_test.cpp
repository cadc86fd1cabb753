// SPDX-License-Identifier: MIT
// The port supervisor as nyq-sim sets it up: an open of the COM port's device node receives the pty
// (with the caller's access mode and descriptor flags), every other open runs as it would, and only the
// pty's own modem lines are emulated.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "posix/supervised_thread.h"
#include "pty/pseudo_terminal.h"

namespace nyq::sim {
namespace {

using testing::RunSupervisedThread;

// A node that does not exist here: only the supervisor makes its open succeed.
constexpr char kComNode[] = "/dev/nyq-supervisor-test-ttyS3";

class RedirectedOpens : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pty.IsOpen() && other.IsOpen()); }

    template <typename Body>
    void Supervised(Body body) {
        std::string whyNot;
        const bool ran = RunSupervisedThread(
            lines, FilteredOpens::kAll,
            [&](PortSupervisor& supervisor) {
                struct stat slave {};
                ASSERT_EQ(fstat(pty.SlaveFd(), &slave), 0);
                supervisor.EmulateLinesOf(slave.st_rdev);
                supervisor.RedirectOpens(kComNode, pty.SlavePath());
            },
            body, &whyNot);
        if (!ran) {
            GTEST_SKIP() << whyNot;
        }
    }

    PseudoTerminal pty;
    PseudoTerminal other;
    ModemLineState lines;
};

TEST_F(RedirectedOpens, ComNodeGivesThePtyWithTheCallersFlags) {
    Supervised([&] {
        const int fd = open(kComNode, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(isatty(fd), 1);
        EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        EXPECT_EQ(fcntl(fd, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDWR | O_NONBLOCK);
        // The same device as the pty's slave: what is written here reaches the master.
        struct stat opened {};
        struct stat slave {};
        ASSERT_EQ(fstat(fd, &opened), 0);
        ASSERT_EQ(fstat(pty.SlaveFd(), &slave), 0);
        EXPECT_EQ(opened.st_rdev, slave.st_rdev);
        const unsigned char byte = 0x5A;
        EXPECT_EQ(write(fd, &byte, 1), 1);
        EXPECT_EQ(pty.Receive(1, std::chrono::milliseconds(1000)), std::vector<unsigned char>{0x5A});
        (void)close(fd);

        const int plain = openat(AT_FDCWD, kComNode, O_RDONLY);
        ASSERT_GE(plain, 0) << std::strerror(errno);
        EXPECT_EQ(fcntl(plain, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(fcntl(plain, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
        (void)close(plain);
    });
}

TEST_F(RedirectedOpens, OtherOpensRunAsTheyWould) {
    Supervised([&] {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        EXPECT_GE(null, 0);
        (void)close(null);
        errno = 0;
        EXPECT_EQ(open("/dev/nyq-supervisor-test-absent", O_RDONLY), -1);
        EXPECT_EQ(errno, ENOENT);
        // A path that merely begins like the node's is no match.
        EXPECT_EQ(open((std::string(kComNode) + "0").c_str(), O_RDONLY), -1);
    });
}

TEST_F(RedirectedOpens, OnlyThePtysOwnLinesAreEmulated) {
    lines.SetInputs(TIOCM_CTS);
    Supervised([&] {
        const int fd = open(kComNode, O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int bits = 0;
        EXPECT_EQ(ioctl(fd, TIOCMGET, &bits), 0);
        EXPECT_EQ(bits & TIOCM_CTS, TIOCM_CTS);
        int rts = TIOCM_RTS;
        EXPECT_EQ(ioctl(fd, TIOCMBIS, &rts), 0);
        EXPECT_TRUE(lines.Rts());
        (void)close(fd);
        // Another pty gets the kernel's answer, as without the supervisor.
        errno = 0;
        EXPECT_EQ(ioctl(other.SlaveFd(), TIOCMGET, &bits), -1);
        EXPECT_NE(errno, 0);
    });
}

}  // namespace
}  // namespace nyq::sim
