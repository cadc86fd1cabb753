#include "tools/modem_line_supervisor.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace nyq::testing {
namespace {

seccomp_notif_sizes NotificationSizes() {
    seccomp_notif_sizes sizes{};
    if (syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) {
        sizes.seccomp_notif = sizeof(seccomp_notif);
        sizes.seccomp_notif_resp = sizeof(seccomp_notif_resp);
    }
    // The kernel may know a longer record than these headers do, never a shorter one.
    if (sizes.seccomp_notif < sizeof(seccomp_notif)) {
        sizes.seccomp_notif = sizeof(seccomp_notif);
    }
    if (sizes.seccomp_notif_resp < sizeof(seccomp_notif_resp)) {
        sizes.seccomp_notif_resp = sizeof(seccomp_notif_resp);
    }
    return sizes;
}

std::string FdPath(uint32_t pid, uint64_t fd) {
    return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
}

std::string MemPath(uint32_t pid) {
    return "/proc/" + std::to_string(pid) + "/mem";
}

// One int of the supervised task's memory, through its /proc/<pid>/mem (which, unlike ptrace, needs
// the task to do nothing while it waits for the answer).
bool TransferInt(uint32_t pid, uint64_t address, int* value, bool toTarget) {
    const int mem = open(MemPath(pid).c_str(), (toTarget ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (mem < 0) {
        return false;
    }
    const auto offset = static_cast<off_t>(address);
    const ssize_t done =
        toTarget ? pwrite(mem, value, sizeof *value, offset) : pread(mem, value, sizeof *value, offset);
    (void)close(mem);
    return done == static_cast<ssize_t>(sizeof *value);
}

}  // namespace

struct ModemLineSupervisor::Call {
    uint64_t id;
    uint32_t pid;
    uint64_t fd;
    uint32_t request;
    uint64_t argument;
};

ModemLineSupervisor::ModemLineSupervisor(int listener, ModemLineState& state)
    : listener(listener), state(state) {
    const seccomp_notif_sizes sizes = NotificationSizes();
    request.resize(sizes.seccomp_notif);
    response.resize(sizes.seccomp_notif_resp);
}

ModemLineSupervisor::~ModemLineSupervisor() {
    (void)close(listener);
}

void ModemLineSupervisor::OnOutputChange(std::function<void(int lines)> newObserver) {
    observer = std::move(newObserver);
}

ModemLineSupervisor::Outcome ModemLineSupervisor::AnswerNext(int timeoutMs) {
    pollfd entry{listener, POLLIN, 0};
    const int ready = poll(&entry, 1, timeoutMs);
    if (ready < 0) {
        return errno == EINTR ? Outcome::kIdle : Outcome::kClosed;
    }
    if (ready == 0) {
        return Outcome::kIdle;
    }
    if ((entry.revents & POLLIN) == 0) {
        return Outcome::kClosed;
    }
    // The kernel insists on a cleared record.
    std::memset(request.data(), 0, request.size());
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request.data()) != 0) {
        // ENOENT: the caller was interrupted or died before it could be answered.
        return errno == ENOENT || errno == EINTR ? Outcome::kAnswered : Outcome::kClosed;
    }
    seccomp_notif notification{};
    std::memcpy(&notification, request.data(), sizeof notification);
    const Call call{notification.id, notification.pid, notification.data.args[0],
                    static_cast<uint32_t>(notification.data.args[1]), notification.data.args[2]};

    seccomp_notif_resp answer{};
    answer.id = call.id;
    if (!IsTty(call)) {
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    } else {
        long long result = 0;
        if (Handle(call, &result)) {
            answer.val = 0;
        } else {
            answer.error = static_cast<int32_t>(-result);
        }
    }
    std::memset(response.data(), 0, response.size());
    std::memcpy(response.data(), &answer, sizeof answer);
    // ENOENT again means the caller is gone; nothing waits for the answer any more.
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response.data()) != 0 && errno != ENOENT) {
        return Outcome::kClosed;
    }
    return Outcome::kAnswered;
}

// Opening the caller's descriptor anew through /proc is enough to ask the device what it is; a
// device that no longer answers (a hung-up pty) is treated as no tty and gets the kernel's own error.
bool ModemLineSupervisor::IsTty(const Call& call) const {
    const std::string path = FdPath(call.pid, call.fd);
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A tty opened for exclusive use (TIOCEXCL) refuses a second open, and one that the caller
        // may use need not let this process open it: a character device is then taken for a tty.
        struct stat device {};
        return (errno == EBUSY || errno == EACCES) && stat(path.c_str(), &device) == 0 &&
               S_ISCHR(device.st_mode);
    }
    const bool tty = isatty(fd) != 0;
    (void)close(fd);
    return tty;
}

// False with `*result` a negative errno when the call is to fail.
bool ModemLineSupervisor::Handle(const Call& call, long long* result) {
    int bits = 0;
    if (call.request == TIOCMGET) {
        bits = state.Lines();
        // The caller must still be the one that asked before anything is written into its memory.
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &call.id) != 0 ||
            !TransferInt(call.pid, call.argument, &bits, true)) {
            *result = -EFAULT;
            return false;
        }
        return true;
    }
    if (!TransferInt(call.pid, call.argument, &bits, false) ||
        ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &call.id) != 0) {
        *result = -EFAULT;
        return false;
    }
    if (call.request == TIOCMSET) {
        state.SetOutputs(bits);
    } else if (call.request == TIOCMBIS) {
        state.RaiseOutputs(bits);
    } else {
        state.LowerOutputs(bits);
    }
    if (observer) {
        observer(state.Lines());
    }
    return true;
}

}  // namespace nyq::testing
