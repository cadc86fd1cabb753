// SPDX-License-Identifier: MIT
#include "platform/posix/posix_terminal_class.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nyq::platform {
namespace {

// The majors of the Unix 98 pty slaves (/dev/pts/N).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
// /dev/ptmx, which is of the tty class but opens a new pty master rather than a line.
constexpr unsigned kPtyMultiplexerMajor = 5;
constexpr unsigned kPtyMultiplexerMinor = 2;

constexpr const char* kCharacterDevices = "/sys/dev/char";

// The folder the link's last name sits in: .../tty/ttyS0 gives "tty".
std::string ClassFolder(const std::string& link) {
    const size_t last = link.rfind('/');
    if (last == std::string::npos || last == 0) {
        return "";
    }
    const size_t before = link.rfind('/', last - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    return link.substr(start, last - start);
}

}  // namespace

bool IsPseudoTerminalDevice(dev_t device) {
    const unsigned deviceMajor = major(device);
    return deviceMajor >= kFirstPtySlaveMajor && deviceMajor <= kLastPtySlaveMajor;
}

DeviceClass ClassOfCharacterDevice(dev_t device) {
    if (IsPseudoTerminalDevice(device)) {
        return DeviceClass::kTerminal;
    }
    if (major(device) == kPtyMultiplexerMajor && minor(device) == kPtyMultiplexerMinor) {
        return DeviceClass::kOther;
    }
    // Looking is no failure of the caller's: what the look-ups leave in errno is not kept.
    const int callersError = errno;
    const std::string entry = std::string(kCharacterDevices) + "/" + std::to_string(major(device)) + ":" +
                              std::to_string(minor(device));
    char target[4096];
    const ssize_t length = readlink(entry.c_str(), target, sizeof target);
    DeviceClass result = DeviceClass::kOther;
    if (length > 0 && static_cast<size_t>(length) < sizeof target) {
        result = ClassFolder(std::string(target, static_cast<size_t>(length))) == "tty"
                     ? DeviceClass::kTerminal
                     : DeviceClass::kOther;
    } else {
        // Without the folder (no sysfs mounted) the system does not say; with it, a number it does not
        // list is no device the kernel gives a class.
        struct stat folder {};
        result = stat(kCharacterDevices, &folder) == 0 ? DeviceClass::kOther : DeviceClass::kUnknown;
    }
    errno = callersError;
    return result;
}

}  // namespace nyq::platform
