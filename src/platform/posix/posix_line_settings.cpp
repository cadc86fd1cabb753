// SPDX-License-Identifier: MIT
#include "platform/posix/posix_line_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/posix_line_speed.h"
#include "platform/posix/posix_terminal_class.h"

namespace nyq::platform {
namespace {

struct StandardSpeed {
    uint32_t baudRate;
    speed_t constant;
};

constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {150, B150},         {200, B200},
    {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},       {2400, B2400},
    {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
};

bool FindStandardSpeed(uint32_t baudRate, speed_t* constant) {
    for (const StandardSpeed& speed : kStandardSpeeds) {
        if (speed.baudRate == baudRate) {
            *constant = speed.constant;
            return true;
        }
    }
    return false;
}

// The bits of c_cflag and c_iflag that the line settings decide.
constexpr tcflag_t kDefinedControlFlags =
    CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CLOCAL | CREAD;
constexpr tcflag_t kDefinedInputFlags = IXON | IXOFF;

void SetRaw(termios* settings) {
    cfmakeraw(settings);
    settings->c_cflag |= CLOCAL | CREAD;
    // The descriptor is non-blocking, so reads never wait in the driver; with a minimum of one byte an
    // empty queue reads as EAGAIN, and a read of 0 bytes means the line was hung up.
    settings->c_cc[VMIN] = 1;
    settings->c_cc[VTIME] = 0;
}

tcflag_t CharacterSize(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// Mark and space are stick parity: CMSPAR makes the parity bit constant, PARODD chooses 1 (mark).
tcflag_t ParityFlags(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return PARENB;
        case Parity::kOdd:
            return PARENB | PARODD;
        case Parity::kMark:
            return PARENB | CMSPAR | PARODD;
        case Parity::kSpace:
            return PARENB | CMSPAR;
        case Parity::kNone:
        default:
            return 0;
    }
}

// A pseudo-terminal moves whole bytes and no wire: its driver keeps every character at 8 bits
// without parity whatever is asked, and nothing else of the request is lost there.
bool IsPseudoTerminal(int fd) {
    struct stat device {};
    if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) {
        return false;
    }
    return IsPseudoTerminalDevice(device.st_rdev);
}

// A driver may report the rate its divisor really gives rather than the one asked for; within 2 %
// the line still works, which is the tolerance the kernel itself uses to match a rate.
bool IsNear(uint32_t rate, uint32_t wanted) {
    const uint64_t difference = rate > wanted ? rate - wanted : wanted - rate;
    return difference * 50 <= wanted;
}

// tcsetattr succeeds when the driver took any part of the request, so what it kept is read back.
bool IsInForce(int fd, const termios& wanted, uint32_t baudRate) {
    termios current{};
    uint32_t rate = 0;
    if (tcgetattr(fd, &current) != 0 || !ReadLineSpeed(fd, &rate)) {
        return false;
    }
    tcflag_t compared = kDefinedControlFlags;
    if (IsPseudoTerminal(fd)) {
        compared &= ~(CSIZE | PARENB);
    }
    return (current.c_cflag & compared) == (wanted.c_cflag & compared) &&
           (current.c_iflag & kDefinedInputFlags) == (wanted.c_iflag & kDefinedInputFlags) &&
           IsNear(rate, baudRate);
}

}  // namespace

bool SaveLineSettings(int fd, SavedLineSettings* saved) {
    return tcgetattr(fd, &saved->settings) == 0 && ReadLineSpeed(fd, &saved->baudRate);
}

// tcsetattr cannot put back an arbitrary rate (it keeps the one in force for BOTHER), so the rate
// is put back on its own when it differs.
void RestoreLineSettings(int fd, const SavedLineSettings& saved) {
    const int cause = errno;
    (void)tcsetattr(fd, TCSANOW, &saved.settings);
    uint32_t rate = 0;
    if (ReadLineSpeed(fd, &rate) && rate != saved.baudRate) {
        (void)WriteArbitraryLineSpeed(fd, saved.baudRate);
    }
    errno = cause;
}

bool MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        return false;
    }
    SetRaw(&settings);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool BuildLineSettings(const termios& previous, const LineSettings& settings, termios* wanted) {
    *wanted = previous;
    SetRaw(wanted);
    wanted->c_cflag &= ~kDefinedControlFlags;
    wanted->c_cflag |= CLOCAL | CREAD | CharacterSize(settings.dataBits) | ParityFlags(settings.parity);
    // A tty knows one or two stop bits, no one and a half: 1.5 takes CSTOPB. A UART of the 16550 kind
    // sends 1.5 stop bits for CSTOPB with 5 data bits, the only word length that allows 1.5 at all.
    if (settings.stopBits != StopBits::kOne) {
        wanted->c_cflag |= CSTOPB;
    }
    // RTS/CTS is the handshake a tty can do; the DTR/DSR half of a hardware handshake has no flag.
    if (settings.flowControl == FlowControl::kHardware) {
        wanted->c_cflag |= CRTSCTS;
    }
    wanted->c_iflag &= ~(kDefinedInputFlags | IXANY);
    if (settings.flowControl == FlowControl::kXonXoff) {
        wanted->c_iflag |= IXON | IXOFF;
    }
    // One rate field for both directions; CIBAUD zero makes the input rate follow it.
    wanted->c_cflag &= ~CIBAUD;
    speed_t constant = B0;
    return FindStandardSpeed(settings.baudRate, &constant) && cfsetispeed(wanted, constant) == 0 &&
           cfsetospeed(wanted, constant) == 0;
}

bool PutLineSettingsInForce(int fd, const LineSettings& settings) {
    SavedLineSettings previous;
    if (!SaveLineSettings(fd, &previous)) {
        return false;
    }
    termios wanted{};
    const bool standard = BuildLineSettings(previous.settings, settings, &wanted);
    if (tcsetattr(fd, TCSANOW, &wanted) != 0 ||
        (!standard && !WriteArbitraryLineSpeed(fd, settings.baudRate))) {
        RestoreLineSettings(fd, previous);
        return false;
    }
    if (!IsInForce(fd, wanted, settings.baudRate)) {
        // The driver took the call but not the settings: they are what it cannot do.
        errno = EINVAL;
        RestoreLineSettings(fd, previous);
        return false;
    }
    return true;
}

}  // namespace nyq::platform
