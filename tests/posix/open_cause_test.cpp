// SPDX-License-Identifier: MIT
// NYQOpen on Linux through the exported function: the cause of every null result in errno, devices
// that are no terminal left unopened, and a terminal's settings as the open found them, after a
// failed open and after NYQClose.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "platform/posix/posix_serial_device.h"
#include "platform/posix/posix_terminal_class.h"
#include "posix/supervised_thread.h"
#include "pty/pseudo_terminal.h"

namespace nyq {
namespace {

using sim::ModemLineState;
using sim::PseudoTerminal;

// A scratch folder, removed with what is in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        char name[] = "/tmp/nyq_open_cause_XXXXXX";
        if (mkdtemp(name) != nullptr) {
            path = name;
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        for (const std::string& name : made) {
            (void)std::remove(name.c_str());
        }
        (void)rmdir(path.c_str());
    }
    std::string Name(const std::string& leaf) {
        made.push_back(path + "/" + leaf);
        return made.back();
    }

    std::string path;

  private:
    std::vector<std::string> made;
};

// NYQOpen's result and what errno says after it, with errno set to a stale value before the call.
struct OpenOutcome {
    NYQHandle handle;
    int error;
};

OpenOutcome OpenWithErrno(const char* name, int baudRate = 9600) {
    errno = EILSEQ;
    const NYQHandle handle = NYQOpen(name, baudRate, NYQ_PARITY_NONE, 300);
    const int error = errno;
    return {handle, error};
}

std::string ErrorText(int error) {
    return std::to_string(error) + " (" + std::strerror(error) + ")";
}

struct CauseCase {
    const char* what;
    std::string name;
    int baudRate;
    int expected;
};

TEST(OpenCause, EveryRefusalLeavesItsCauseInErrno) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string regular = folder.Name("file");
    const std::string fifo = folder.Name("fifo");
    const int file = open(regular.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    (void)close(file);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    const std::vector<CauseCase> cases = {
        {"a name that is no COMn and no path", "LPT1", 9600, EINVAL},
        {"COM0", "COM0", 9600, EINVAL},
        {"a relative path", "dev/ttyS0", 9600, EINVAL},
        {"the empty name", "", 9600, EINVAL},
        {"a path that names nothing", "/dev/nyq-no-such-port", 9600, ENOENT},
        {"a folder that does not exist", "/nyq/no/such/folder/ttyS0", 9600, ENOENT},
        {"a path through a file", regular + "/tty", 9600, ENOTDIR},
        {"a regular file", regular, 9600, ENOTTY},
        {"a folder", folder.path, 9600, ENOTTY},
        {"a FIFO", fifo, 9600, ENOTTY},
        {"a device of another class", "/dev/null", 9600, ENOTTY},
        {"the pty multiplexer", "/dev/ptmx", 9600, ENOTTY},
        {"a baud rate out of range", pty.SlavePath(), 50, EINVAL},
        // A pty has no modem lines: raising RTS is refused by the terminal's driver.
        {"a terminal without a serial line's lines", pty.SlavePath(), 9600, ENOTTY},
    };
    for (const CauseCase& c : cases) {
        const OpenOutcome outcome = OpenWithErrno(c.name.c_str(), c.baudRate);
        EXPECT_EQ(outcome.handle, nullptr) << c.what;
        EXPECT_EQ(outcome.error, c.expected) << c.what << " (" << c.name << "): errno "
                                             << ErrorText(outcome.error) << ", not " << ErrorText(c.expected);
    }
    const OpenOutcome none = OpenWithErrno(nullptr);
    EXPECT_EQ(none.handle, nullptr);
    EXPECT_EQ(none.error, EINVAL);
}

TEST(OpenCause, PortHeldByAnotherOpenerIsBusy) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    const auto holder = platform::OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(holder, nullptr);
    const OpenOutcome outcome = OpenWithErrno(pty.SlavePath().c_str());
    EXPECT_EQ(outcome.handle, nullptr);
    EXPECT_EQ(outcome.error, EBUSY) << ErrorText(outcome.error);
}

// The open runs in a child without the rights to the terminal (a user other than root, whom no mode
// keeps out); the child's exit status carries errno.
TEST(OpenCause, TerminalTheUserMayNotOpenIsAccessDenied) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), root ? 0600 : 0), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(255);
        }
        const OpenOutcome outcome = OpenWithErrno(pty.SlavePath().c_str());
        _exit(outcome.handle == nullptr ? outcome.error : 253);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EACCES) << "errno " << ErrorText(WEXITSTATUS(status));
}

// Device nodes of other classes, made in a folder of the test's own so that inotify sees every open of
// them: none is opened, and each is refused as no terminal. Making a node takes CAP_MKNOD.
TEST(OpenCause, DeviceThatIsNoTerminalIsNeverOpened) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const struct {
        const char* leaf;
        unsigned deviceMajor;
        unsigned deviceMinor;
    } nodes[] = {{"null", 1, 3}, {"ptmx", 5, 2}, {"watchdog", 10, 130}, {"random", 1, 8}};
    std::vector<std::string> paths;
    for (const auto& node : nodes) {
        const std::string path = folder.Name(node.leaf);
        if (mknod(path.c_str(), S_IFCHR | 0600, makedev(node.deviceMajor, node.deviceMinor)) != 0) {
            GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
        }
        paths.push_back(path);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.path.c_str(), IN_OPEN), 0);
    for (const std::string& path : paths) {
        const OpenOutcome outcome = OpenWithErrno(path.c_str());
        EXPECT_EQ(outcome.handle, nullptr) << path;
        EXPECT_EQ(outcome.error, ENOTTY) << path << ": errno " << ErrorText(outcome.error);
    }
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a device that is no terminal was opened";
    (void)close(watch);
}

TEST(OpenCause, DeviceClassesAreTheKernels) {
    struct stat status {};
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_EQ(platform::ClassOfCharacterDevice(status.st_rdev), platform::DeviceClass::kOther);
    EXPECT_EQ(platform::ClassOfCharacterDevice(makedev(5, 2)), platform::DeviceClass::kOther);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    ASSERT_EQ(stat(pty.SlavePath().c_str(), &status), 0);
    EXPECT_EQ(platform::ClassOfCharacterDevice(status.st_rdev), platform::DeviceClass::kTerminal);
    if (stat("/dev/tty", &status) == 0 && stat("/sys/dev/char", &status) == 0) {
        EXPECT_EQ(platform::ClassOfCharacterDevice(makedev(5, 0)), platform::DeviceClass::kTerminal);
    }
}

// A terminal in the state a shell leaves it: line editing, echo, signals, output processing.
termios CookedSettings(int fd) {
    termios cooked{};
    EXPECT_EQ(tcgetattr(fd, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB;
    cfsetispeed(&cooked, B2400);
    cfsetospeed(&cooked, B2400);
    EXPECT_EQ(tcsetattr(fd, TCSANOW, &cooked), 0);
    EXPECT_EQ(tcgetattr(fd, &cooked), 0);
    return cooked;
}

void ExpectSameSettings(int fd, const termios& before, const char* when) {
    termios now{};
    ASSERT_EQ(tcgetattr(fd, &now), 0);
    EXPECT_EQ(now.c_lflag, before.c_lflag) << when;
    EXPECT_EQ(now.c_iflag, before.c_iflag) << when;
    EXPECT_EQ(now.c_oflag, before.c_oflag) << when;
    EXPECT_EQ(now.c_cflag, before.c_cflag) << when;
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&before)) << when;
}

// The terminal the host runs in, opened by mistake: the open fails at RTS, and the terminal is not
// left raw.
TEST(OpenCause, FailedOpenLeavesTheTerminalAsItWas) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    const termios before = CookedSettings(pty.SlaveFd());
    const OpenOutcome outcome = OpenWithErrno(pty.SlavePath().c_str());
    ASSERT_EQ(outcome.handle, nullptr);
    EXPECT_EQ(outcome.error, ENOTTY) << ErrorText(outcome.error);
    ExpectSameSettings(pty.SlaveFd(), before, "after the failed open");
}

TEST(OpenCause, CloseGivesThePortBackTheSettingsItHadBeforeTheOpen) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    const termios before = CookedSettings(pty.SlaveFd());
    ModemLineState lines;
    std::string whyNot;
    const bool ran = testing::RunWithModemLines(
        lines,
        [&] {
            const NYQHandle reader = NYQOpen(pty.SlavePath().c_str(), 19200, NYQ_PARITY_ODD, 300);
            ASSERT_NE(reader, nullptr);
            termios open{};
            ASSERT_EQ(tcgetattr(pty.SlaveFd(), &open), 0);
            EXPECT_EQ(open.c_lflag & (ICANON | ECHO), 0u) << "the open port is raw";
            EXPECT_EQ(NYQClose(reader), 1);
        },
        &whyNot);
    if (!ran) {
        GTEST_SKIP() << whyNot;
    }
    ExpectSameSettings(pty.SlaveFd(), before, "after NYQClose");
}

}  // namespace
}  // namespace nyq
