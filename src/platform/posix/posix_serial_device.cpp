// SPDX-License-Identifier: MIT
#include "platform/posix/posix_serial_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "platform/kept_timeouts_device.h"
#include "platform/posix/posix_line_settings.h"
#include "platform/posix/posix_terminal_class.h"
#include "platform/posix/posix_timed_transfer.h"

namespace nyq::platform {
namespace {

uint32_t ModemStatusBits(int lines) {
    uint32_t status = 0;
    if ((lines & TIOCM_CTS) != 0) {
        status |= kModemCtsOn;
    }
    if ((lines & TIOCM_DSR) != 0) {
        status |= kModemDsrOn;
    }
    if ((lines & TIOCM_RI) != 0) {
        status |= kModemRingOn;
    }
    if ((lines & TIOCM_CD) != 0) {
        status |= kModemRlsdOn;
    }
    return status;
}

class PosixSerialDevice final : public KeptTimeoutsDevice {
  public:
    // `wake` and `cancel` are non-blocking pipes, or -1 twice where none could be had: reads that cannot
    // be interrupted, and transfers that a cancel ends only at their next start; `found` is what the
    // tty's settings were before this library changed any.
    PosixSerialDevice(int fd, const int (&wake)[2], const int (&cancel)[2], const SavedLineSettings& found)
        : fd(fd),
          wakeRead(wake[0]),
          wakeWrite(wake[1]),
          cancelRead(cancel[0]),
          cancelWrite(cancel[1]),
          found(found) {}
    // The tty gets back the settings it had before the open (another program, or the terminal the
    // host runs in, finds it as it left it). The cause of a failure that led here stays in errno.
    ~PosixSerialDevice() override {
        const int cause = errno;
        RestoreLineSettings(fd, found);
        (void)close(fd);
        for (const int end : {wakeRead, wakeWrite, cancelRead, cancelWrite}) {
            if (end >= 0) {
                (void)close(end);
            }
        }
        errno = cause;
    }

    // A tty has no queues to size: the kernel's buffers are fixed.
    bool SetupQueues(uint32_t /*receiveQueue*/, uint32_t /*transmitQueue*/) override { return true; }

    bool ApplyLineSettings(const LineSettings& settings) override {
        if (!IsSupported(settings)) {
            errno = EINVAL;
            return false;
        }
        return PutLineSettingsInForce(fd, settings);
    }

    // Raw mode, or false with the cause in errno.
    bool MakeRawMode() { return MakeRaw(fd); }

    bool Purge(uint32_t flags) override {
        const bool input = (flags & kPurgeRxClear) != 0;
        const bool output = (flags & kPurgeTxClear) != 0;
        if (input && output) {
            return tcflush(fd, TCIOFLUSH) == 0;
        }
        if (input) {
            return tcflush(fd, TCIFLUSH) == 0;
        }
        if (output) {
            return tcflush(fd, TCOFLUSH) == 0;
        }
        return true;
    }

    bool EscapeFunction(LineFunction function) override {
        switch (function) {
            case LineFunction::kSetRts:
                return ChangeLine(TIOCMBIS, TIOCM_RTS);
            case LineFunction::kClearRts:
                return ChangeLine(TIOCMBIC, TIOCM_RTS);
            case LineFunction::kSetDtr:
                return ChangeLine(TIOCMBIS, TIOCM_DTR);
            case LineFunction::kClearDtr:
                return ChangeLine(TIOCMBIC, TIOCM_DTR);
        }
        return false;
    }

    bool GetModemStatus(uint32_t* status) override {
        int lines = 0;
        if (status == nullptr || ioctl(fd, TIOCMGET, &lines) != 0) {
            return false;
        }
        *status = ModemStatusBits(lines);
        return true;
    }

    // The first read after a write is for the answer, which cannot have come yet: it waits before it
    // tries. Every other read tries first, since what it wants has usually come already (the rest of an
    // answer whose start a read has just taken).
    bool Read(void* buffer, uint32_t length, uint32_t* transferred) override {
        uint32_t count = 0;
        const bool done = (buffer != nullptr || length == 0) &&
                          (cancelled.load() || TimedRead(fd, timeouts, static_cast<unsigned char*>(buffer),
                                                         length, &count, Wake(-1), answerAwaited));
        answerAwaited = false;
        Report(transferred, count);
        return done;
    }

    bool Write(const void* data, uint32_t length, uint32_t* transferred) override {
        uint32_t count = 0;
        const bool done =
            (data != nullptr || length == 0) &&
            (cancelled.load() ||
             TimedWrite(fd, timeouts, static_cast<const unsigned char*>(data), length, &count, cancelRead));
        answerAwaited = count > 0;
        Report(transferred, count);
        return done;
    }

    // The read's poll also watches the wake-up pipe: a byte there ends the wait.
    bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) override {
        uint32_t count = 0;
        const bool done =
            byte != nullptr && (cancelled.load() || TimedRead(fd, timeouts, byte, 1, &count, Wake(wakeRead)));
        Report(transferred, count);
        return done;
    }

    void InterruptRead() override {
        if (wakeWrite >= 0) {
            const unsigned char wake = 1;
            // A full pipe is already a wake-up.
            (void)!write(wakeWrite, &wake, 1);
        }
    }

    void ClearReadInterrupt() override {
        unsigned char drained[16];
        while (wakeRead >= 0 && read(wakeRead, drained, sizeof drained) > 0) {
        }
    }

    // The cancel pipe is never drained: once a byte is in it, every poll of a transfer sees it readable.
    void CancelTransfers() override {
        cancelled = true;
        if (cancelWrite >= 0) {
            const unsigned char wake = 1;
            (void)!write(cancelWrite, &wake, 1);
        }
    }

  private:
    WakeFds Wake(int interrupt) const {
        WakeFds wake;
        wake.interrupt = interrupt;
        wake.cancel = cancelRead;
        return wake;
    }

    static void Report(uint32_t* transferred, uint32_t count) {
        if (transferred != nullptr) {
            *transferred = count;
        }
    }

    bool ChangeLine(unsigned long request, int line) { return ioctl(fd, request, &line) == 0; }

    int fd;
    int wakeRead;
    int wakeWrite;
    int cancelRead;
    int cancelWrite;
    std::atomic<bool> cancelled{false};
    SavedLineSettings found;
    // A write has gone out and no read has followed it yet.
    bool answerAwaited = false;
};

// A non-blocking pipe for waking a read; -1 twice when none can be had.
void OpenWakePipe(int (&wake)[2]) {
    if (pipe(wake) != 0) {
        wake[0] = wake[1] = -1;
        return;
    }
    for (const int end : wake) {
        (void)fcntl(end, F_SETFL, O_NONBLOCK);
        (void)fcntl(end, F_SETFD, FD_CLOEXEC);
    }
}

}  // namespace

std::string DevicePathForPort(int portNumber) {
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

namespace {

// Closes `fd` and leaves `cause` in errno.
std::unique_ptr<SerialDevice> Refuse(int fd, int cause) {
    (void)close(fd);
    errno = cause;
    return nullptr;
}

}  // namespace

std::unique_ptr<SerialDevice> OpenPosixSerialDevice(const std::string& path) {
    // Non-blocking, so that every wait happens in poll with the device's own deadlines; no
    // controlling tty, so that a hang-up of the line sends no signal to the host.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (isatty(fd) == 0) {
        return Refuse(fd, ENOTTY);
    }
    // A COM port serves one opener at a time; the lock keeps a second session of this library off
    // a port that one already holds.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return Refuse(fd, errno == EWOULDBLOCK ? EBUSY : errno);
    }
    SavedLineSettings found;
    if (!SaveLineSettings(fd, &found)) {
        return Refuse(fd, errno);
    }
    int wake[2];
    int cancel[2];
    OpenWakePipe(wake);
    OpenWakePipe(cancel);
    auto* device = new (std::nothrow) PosixSerialDevice(fd, wake, cancel, found);
    if (device == nullptr) {
        for (const int end : {wake[0], wake[1], cancel[0], cancel[1]}) {
            if (end >= 0) {
                (void)close(end);
            }
        }
        return Refuse(fd, ENOMEM);
    }
    std::unique_ptr<SerialDevice> opened(device);
    // From here on the device puts the settings it found back when it goes, whatever fails.
    if (!device->MakeRawMode()) {
        return nullptr;
    }
    return opened;
}

std::unique_ptr<SerialDevice> OpenNamedPosixSerialDevice(const std::string& path) {
    // Opening can act on what a name holds (a watchdog arms, a FIFO's reader wakes, the pty multiplexer
    // makes a pty): what is no terminal is refused from its status and its device class, before
    // anything is opened, and nothing about it changes.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return nullptr;
    }
    if (!S_ISCHR(status.st_mode) || ClassOfCharacterDevice(status.st_rdev) == DeviceClass::kOther) {
        errno = ENOTTY;
        return nullptr;
    }
    return OpenPosixSerialDevice(path);
}

}  // namespace nyq::platform
