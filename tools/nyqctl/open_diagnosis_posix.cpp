// SPDX-License-Identifier: MIT
// The POSIX reasons: the device node is looked at, opened and locked the way the library opens it.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "open_diagnosis.h"

namespace nyq::tool {
namespace {

// Linux numbers its pseudo-terminal slaves from major 136 on (/dev/pts/N).
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
constexpr const char* kSimulatorHint =
    "for a virtual reader, run the program under `nyq-sim run -- PROGRAM` (it supplies the modem lines a "
    "pty lacks), or use --sim";

std::string GroupOf(const struct stat& node) {
    const struct group* owner = getgrgid(node.st_gid);
    return owner != nullptr ? owner->gr_name : std::to_string(node.st_gid);
}

std::string ProcessName(const std::string& pid) {
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The other processes that have the device open, as "1234 (minicom)", from /proc.
std::vector<std::string> HoldersOf(const struct stat& node) {
    std::vector<std::string> holders;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return holders;
    }
    const std::string self = std::to_string(getpid());
    while (const struct dirent* entry = readdir(processes)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
            continue;
        }
        const std::string fdDirectory = "/proc/" + pid + "/fd";
        DIR* descriptors = opendir(fdDirectory.c_str());
        if (descriptors == nullptr) {
            continue;
        }
        bool holds = false;
        while (const struct dirent* fd = readdir(descriptors)) {
            struct stat target {};
            if (fd->d_name[0] != '.' && stat((fdDirectory + "/" + fd->d_name).c_str(), &target) == 0 &&
                S_ISCHR(target.st_mode) && target.st_rdev == node.st_rdev) {
                holds = true;
                break;
            }
        }
        closedir(descriptors);
        if (holds) {
            holders.push_back(pid + " (" + ProcessName(pid) + ")");
        }
    }
    closedir(processes);
    return holders;
}

OpenDiagnosis Held(OpenDiagnosis diagnosis, const struct stat& node) {
    diagnosis.reason = "held";
    diagnosis.message = diagnosis.device + " is held by another process";
    const std::vector<std::string> holders = HoldersOf(node);
    for (size_t i = 0; i < holders.size(); ++i) {
        diagnosis.message += (i == 0 ? ": " : ", ") + holders[i];
    }
    diagnosis.hint =
        "a port serves one program at a time: end the other one (a terminal program, "
        "ModemManager, another nyqctl) and try again";
    return diagnosis;
}

OpenDiagnosis FromOpenError(OpenDiagnosis diagnosis, int error, const struct stat& node) {
    switch (error) {
        case EACCES:
        case EPERM:
            diagnosis.reason = "permission";
            diagnosis.message =
                Format("permission denied: %s belongs to group %s with mode %03o", diagnosis.device.c_str(),
                       GroupOf(node).c_str(), static_cast<unsigned>(node.st_mode & 0777));
            diagnosis.hint =
                "serial ports are usually opened by members of the dialout group: "
                "`sudo usermod -aG dialout $USER`, then log in again";
            return diagnosis;
        case EBUSY:
            return Held(diagnosis, node);
        case ENXIO:
        case ENODEV:
        case EIO:
            diagnosis.reason = "no-hardware";
            diagnosis.message = diagnosis.device + " has no device behind it (" + std::strerror(error) + ")";
            diagnosis.hint = "the node exists but no serial hardware answers on it: see `nyqctl ports`";
            return diagnosis;
        default:
            diagnosis.reason = "setup";
            diagnosis.message = diagnosis.device + " cannot be opened: " + std::strerror(error);
            return diagnosis;
    }
}

OpenDiagnosis NoSerialLine(OpenDiagnosis diagnosis, const char* what) {
    diagnosis.reason = "not-serial";
    diagnosis.message = diagnosis.device + " is " + what + ", not a serial line";
    diagnosis.hint = "name a tty: COM1 to COM10, or a device such as /dev/ttyUSB0 (see `nyqctl ports`)";
    return diagnosis;
}

// The node is there and is a character device: open, lock and ask it for its modem lines as the
// library would.
OpenDiagnosis ProbeDevice(OpenDiagnosis diagnosis, const struct stat& node, int baudRate) {
    const int fd = open(diagnosis.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return FromOpenError(diagnosis, errno, node);
    }
    int lines = 0;
    const bool terminal = isatty(fd) != 0;
    const bool locked = terminal && flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int lockError = errno;
    const bool modemLines = locked && ioctl(fd, TIOCMGET, &lines) == 0;
    (void)close(fd);
    if (!terminal) {
        return NoSerialLine(diagnosis, "a character device that is no terminal");
    }
    if (!locked) {
        if (lockError == EWOULDBLOCK) {
            return Held(diagnosis, node);
        }
        diagnosis.reason = "setup";
        diagnosis.message = diagnosis.device + " cannot be locked: " + std::strerror(lockError);
        return diagnosis;
    }
    const unsigned majorNumber = major(node.st_rdev);
    if (!modemLines) {
        const bool pty = majorNumber >= kFirstPtyMajor && majorNumber <= kLastPtyMajor;
        diagnosis.reason = "no-modem-lines";
        diagnosis.message =
            diagnosis.device + (pty ? " is a pseudo-terminal (pty)" : " is a terminal") +
            " without modem lines: the library raises RTS at open and reads CTS for readiness";
        diagnosis.hint = kSimulatorHint;
        return diagnosis;
    }
    diagnosis.reason = "setup";
    diagnosis.message = Format("%s is a serial line, but it could not be set up at %d baud",
                               diagnosis.device.c_str(), baudRate);
    diagnosis.hint =
        "the port refused the line settings or RTS: try another --baud or --parity (--trace "
        "shows each step)";
    return diagnosis;
}

}  // namespace

NetworkOpenCause LastNetworkOpenCause() {
    switch (errno) {
        case ECONNREFUSED:
            return NetworkOpenCause::kRefused;
        case EHOSTUNREACH:
            return NetworkOpenCause::kNoAddress;
        case ETIMEDOUT:
            return NetworkOpenCause::kTimedOut;
        case EPROTONOSUPPORT:
            return NetworkOpenCause::kNoComPort;
        case ECONNRESET:
            return NetworkOpenCause::kDropped;
        default:
            return NetworkOpenCause::kOther;
    }
}

std::string LastOpenCause() {
    const int cause = errno;
    return cause != 0 ? std::strerror(cause) : "";
}

OpenDiagnosis DiagnoseOpenFailure(const std::string& portName, int portNumber, int baudRate) {
    OpenDiagnosis diagnosis;
    if (portNumber > 0) {
        diagnosis.device = "/dev/ttyS" + std::to_string(portNumber - 1);
    } else if (!portName.empty() && portName[0] == '/') {
        diagnosis.device = portName;
    } else {
        diagnosis.reason = "name";
        diagnosis.message =
            "\"" + portName + "\" names no port: the library opens COM1 to COM10 and absolute device paths";
        diagnosis.hint = "USB-serial adapters are /dev/ttyUSBn or /dev/ttyACMn: see `nyqctl ports`";
        return diagnosis;
    }
    struct stat node {};
    if (stat(diagnosis.device.c_str(), &node) != 0) {
        const int error = errno;
        if (error == EACCES) {
            diagnosis.reason = "permission";
            diagnosis.message = "permission denied on the way to " + diagnosis.device;
            return diagnosis;
        }
        diagnosis.reason = "missing";
        struct stat link {};
        diagnosis.message = lstat(diagnosis.device.c_str(), &link) == 0
                                ? diagnosis.device + " is a link to a device that is not there (unplugged?)"
                                : diagnosis.device + " does not exist";
        diagnosis.hint = portNumber > 0 ? Format(
                                              "COM%d is %s on Linux; a USB-serial adapter is /dev/ttyUSBn or "
                                              "/dev/ttyACMn (give its path to --port): see `nyqctl ports`",
                                              portNumber, diagnosis.device.c_str())
                                        : "see `nyqctl ports` for the serial devices of this machine";
        return diagnosis;
    }
    if (S_ISDIR(node.st_mode)) {
        return NoSerialLine(diagnosis, "a directory");
    }
    if (S_ISREG(node.st_mode)) {
        return NoSerialLine(diagnosis, "a regular file");
    }
    if (!S_ISCHR(node.st_mode)) {
        return NoSerialLine(diagnosis, "no character device");
    }
    return ProbeDevice(diagnosis, node, baudRate);
}

}  // namespace nyq::tool
