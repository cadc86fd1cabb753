#include "tools/modem_line_filter.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nyq::testing {
namespace {

// The architectures whose system calls the filter inspects, with their number of ioctl. A 64-bit x86
// kernel also runs 32-bit programs (Wine's 32-bit loader among them), whose calls carry their own
// architecture and numbering.
struct Abi {
    uint32_t arch;
    uint32_t ioctlNumber;
};

#if defined(__x86_64__)
constexpr Abi kAbis[] = {{AUDIT_ARCH_X86_64, 16}, {AUDIT_ARCH_I386, 54}};
#elif defined(__i386__)
constexpr Abi kAbis[] = {{AUDIT_ARCH_I386, 54}};
#elif defined(__aarch64__)
constexpr Abi kAbis[] = {{AUDIT_ARCH_AARCH64, 29}};
#else
#error "no seccomp architecture known for this target"
#endif

constexpr uint32_t kModemRequests[] = {TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC};

// The kernel takes an ioctl request as 32 bits, so only the low half of the argument decides.
constexpr uint32_t RequestOffset() {
    const uint32_t args = offsetof(seccomp_data, args) + sizeof(uint64_t);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return args;
#else
    return args + sizeof(uint32_t);
#endif
}

sock_filter Load(uint32_t offset) {
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
}

sock_filter JumpIfEqual(uint32_t value, size_t fromIndex, size_t toIndex) {
    // Relative to the instruction after the jump; falls through when the value differs.
    return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, static_cast<uint8_t>(toIndex - fromIndex - 1), 0);
}

sock_filter Return(uint32_t action) {
    return BPF_STMT(BPF_RET | BPF_K, action);
}

// arch ?= abi[i] -> nr ?= ioctl[i] -> request in kModemRequests -> notify; anything else is allowed.
std::vector<sock_filter> BuildProgram() {
    constexpr size_t kAbiCount = sizeof kAbis / sizeof kAbis[0];
    constexpr size_t kRequestCount = sizeof kModemRequests / sizeof kModemRequests[0];
    const size_t firstAbiBlock = 1 + kAbiCount + 1;  // load arch, one test per ABI, allow
    const size_t requestBlock = firstAbiBlock + 2 * kAbiCount;
    const size_t notify = requestBlock + 1 + kRequestCount + 1;
    const size_t allow = notify + 1;

    std::vector<sock_filter> program;
    program.push_back(Load(offsetof(seccomp_data, arch)));
    for (size_t i = 0; i < kAbiCount; ++i) {
        program.push_back(JumpIfEqual(kAbis[i].arch, program.size(), firstAbiBlock + 2 * i));
    }
    program.push_back(Return(SECCOMP_RET_ALLOW));
    for (size_t i = 0; i < kAbiCount; ++i) {
        program.push_back(Load(offsetof(seccomp_data, nr)));
        program.push_back(JumpIfEqual(kAbis[i].ioctlNumber, program.size(), requestBlock));
        // Not ioctl: jump over the remaining blocks straight to allow.
        program.back().jf = static_cast<uint8_t>(allow - program.size());
    }
    program.push_back(Load(RequestOffset()));
    for (const uint32_t request : kModemRequests) {
        program.push_back(JumpIfEqual(request, program.size(), notify));
    }
    program.push_back(Return(SECCOMP_RET_ALLOW));
    program.push_back(Return(SECCOMP_RET_USER_NOTIF));
    program.push_back(Return(SECCOMP_RET_ALLOW));
    return program;
}

std::string Describe(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

int InstallModemLineFilter(std::string* whyNot) {
    std::vector<sock_filter> program = BuildProgram();
    sock_fprog filter{};
    filter.len = static_cast<unsigned short>(program.size());
    filter.filter = program.data();

    // Without privileges a filter may only be installed once the thread can gain none.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *whyNot = Describe("PR_SET_NO_NEW_PRIVS");
        return -1;
    }
    const long listener =
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);
    if (listener < 0) {
        *whyNot = Describe("seccomp user notification unavailable");
        return -1;
    }
    return static_cast<int>(listener);
}

}  // namespace nyq::testing
