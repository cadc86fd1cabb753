// SPDX-License-Identifier: MIT
#include "pty/port_supervisor.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "pty/port_filter.h"

namespace nyq::sim {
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

// Bytes of the supervised task's memory, through its /proc/<pid>/mem (which, unlike ptrace, needs the
// task to do nothing while it waits for the answer). The count moved, or -1.
ssize_t TransferMemory(uint32_t pid, uint64_t address, void* bytes, size_t length, bool toTarget) {
    const int mem = open(MemPath(pid).c_str(), (toTarget ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (mem < 0) {
        return -1;
    }
    const auto offset = static_cast<off_t>(address);
    const ssize_t done = toTarget ? pwrite(mem, bytes, length, offset) : pread(mem, bytes, length, offset);
    (void)close(mem);
    return done;
}

bool TransferInt(uint32_t pid, uint64_t address, int* value, bool toTarget) {
    return TransferMemory(pid, address, value, sizeof *value, toTarget) ==
           static_cast<ssize_t>(sizeof *value);
}

// The file-status flags of the caller's open that the substitute keeps; the rest (creation, truncation,
// directories) has no meaning for a tty.
constexpr int kKeptOpenFlags = O_ACCMODE | O_NONBLOCK;

}  // namespace

struct PortSupervisor::Call {
    uint64_t id;
    uint32_t pid;
    FilteredCall kind;
    uint64_t args[6];
};

struct PortSupervisor::Answer {
    bool goOn = false;      // let the kernel run the call as the caller made it
    bool answered = false;  // already answered (a descriptor handed over with its result)
    long long value = 0;
    int error = 0;  // a positive errno to fail the call with
};

PortSupervisor::PortSupervisor(int listener, ModemLineState& state) : listener(listener), state(state) {
    const seccomp_notif_sizes sizes = NotificationSizes();
    request.resize(sizes.seccomp_notif);
    response.resize(sizes.seccomp_notif_resp);
}

PortSupervisor::~PortSupervisor() {
    (void)close(listener);
}

void PortSupervisor::OnOutputChange(std::function<void(int lines)> newObserver) {
    observer = std::move(newObserver);
}

void PortSupervisor::EmulateLinesOf(dev_t device) {
    oneDevice = true;
    emulatedDevice = device;
}

void PortSupervisor::RedirectOpens(std::string path, std::string target) {
    redirectedPath = std::move(path);
    redirectTarget = std::move(target);
}

PortSupervisor::Outcome PortSupervisor::AnswerNext(int timeoutMs) {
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
    Call call{
        notification.id, notification.pid, ClassifyCall(notification.data.arch, notification.data.nr), {}};
    std::memcpy(call.args, notification.data.args, sizeof call.args);

    Answer answer;
    if (call.kind == FilteredCall::kIoctl) {
        answer = AnswerModemLines(call);
    } else if (call.kind == FilteredCall::kOpen || call.kind == FilteredCall::kOpenat) {
        answer = AnswerOpen(call);
    } else {
        answer.goOn = true;
    }
    return answer.answered || Respond(call, answer) ? Outcome::kAnswered : Outcome::kClosed;
}

bool PortSupervisor::Respond(const Call& call, const Answer& answer) {
    seccomp_notif_resp reply{};
    reply.id = call.id;
    if (answer.goOn) {
        reply.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    } else if (answer.error != 0) {
        reply.error = -answer.error;
    } else {
        reply.val = answer.value;
    }
    std::memset(response.data(), 0, response.size());
    std::memcpy(response.data(), &reply, sizeof reply);
    // ENOENT again means the caller is gone; nothing waits for the answer any more.
    return ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response.data()) == 0 || errno == ENOENT;
}

// Opening the caller's descriptor anew through /proc is enough to ask the device what it is; a
// device that no longer answers (a hung-up pty) is treated as no tty and gets the kernel's own error.
bool PortSupervisor::IsEmulatedTty(const Call& call) const {
    const std::string path = FdPath(call.pid, call.args[0]);
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return false;
    }
    if (oneDevice) {
        return device.st_rdev == emulatedDevice;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A tty opened for exclusive use (TIOCEXCL) refuses a second open, and one that the caller
        // may use need not let this process open it: a character device is then taken for a tty.
        return errno == EBUSY || errno == EACCES;
    }
    const bool tty = isatty(fd) != 0;
    (void)close(fd);
    return tty;
}

PortSupervisor::Answer PortSupervisor::AnswerModemLines(const Call& call) {
    Answer answer;
    if (!IsEmulatedTty(call)) {
        answer.goOn = true;
        return answer;
    }
    const auto ioctlRequest = static_cast<uint32_t>(call.args[1]);
    const uint64_t argument = call.args[2];
    int bits = 0;
    if (ioctlRequest == TIOCMGET) {
        bits = state.Lines();
        // The caller must still be the one that asked before anything is written into its memory.
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &call.id) != 0 ||
            !TransferInt(call.pid, argument, &bits, true)) {
            answer.error = EFAULT;
        }
        return answer;
    }
    if (!TransferInt(call.pid, argument, &bits, false) ||
        ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &call.id) != 0) {
        answer.error = EFAULT;
        return answer;
    }
    if (ioctlRequest == TIOCMSET) {
        state.SetOutputs(bits);
    } else if (ioctlRequest == TIOCMBIS) {
        state.RaiseOutputs(bits);
    } else {
        state.LowerOutputs(bits);
    }
    if (observer) {
        observer(state.Lines());
    }
    return answer;
}

std::string PortSupervisor::CallerPath(const Call& call, uint64_t address) const {
    // Read page by page: the string may end just before memory that cannot be read.
    constexpr size_t kPage = 4096;
    std::string path;
    while (path.size() < PATH_MAX) {
        char chunk[kPage];
        const size_t toPageEnd = kPage - static_cast<size_t>((address + path.size()) % kPage);
        const ssize_t got = TransferMemory(call.pid, address + path.size(), chunk, toPageEnd, false);
        if (got <= 0) {
            return {};
        }
        const void* end = std::memchr(chunk, '\0', static_cast<size_t>(got));
        if (end != nullptr) {
            path.append(chunk, static_cast<size_t>(static_cast<const char*>(end) - chunk));
            return path.empty() || path[0] != '/' ? std::string() : path;
        }
        path.append(chunk, static_cast<size_t>(got));
    }
    return {};
}

PortSupervisor::Answer PortSupervisor::AnswerOpen(const Call& call) {
    Answer answer;
    answer.goOn = true;
    if (redirectedPath.empty()) {
        return answer;
    }
    const bool openat = call.kind == FilteredCall::kOpenat;
    const uint64_t pathAddress = call.args[openat ? 1 : 0];
    const auto flags = static_cast<int>(call.args[openat ? 2 : 1]);
    // Going on with the call is safe whatever this reads: the kernel then reads the path again for
    // itself. Only the substitute depends on it, and the substitute is no more than the caller could
    // open anyway.
    if (CallerPath(call, pathAddress) != redirectedPath ||
        ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &call.id) != 0) {
        return answer;
    }
    answer.goOn = false;
    const int substitute = open(redirectTarget.c_str(), (flags & kKeptOpenFlags) | O_NOCTTY | O_CLOEXEC);
    if (substitute < 0) {
        answer.error = errno;
        return answer;
    }
    seccomp_notif_addfd addfd{};
    addfd.id = call.id;
    addfd.flags = SECCOMP_ADDFD_FLAG_SEND;
    addfd.srcfd = static_cast<uint32_t>(substitute);
    addfd.newfd_flags = static_cast<uint32_t>(flags & O_CLOEXEC);
    long long installed = ioctl(listener, SECCOMP_IOCTL_NOTIF_ADDFD, &addfd);
    if (installed >= 0) {
        // The descriptor and the call's result went over together.
        answer.answered = true;
    } else if (errno == EINVAL) {
        // A kernel without the atomic form: install the descriptor, then answer with its number.
        addfd.flags = 0;
        installed = ioctl(listener, SECCOMP_IOCTL_NOTIF_ADDFD, &addfd);
        if (installed >= 0) {
            answer.value = installed;
        } else {
            answer.error = errno;
        }
    } else {
        answer.error = errno == ENOENT ? EINTR : errno;
        answer.answered = errno == ENOENT;
    }
    (void)close(substitute);
    return answer;
}

}  // namespace nyq::sim
