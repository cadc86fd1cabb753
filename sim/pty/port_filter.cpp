// SPDX-License-Identifier: MIT
#include "pty/port_filter.h"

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

namespace nyq::sim {
namespace {

// The architectures whose system calls the filter inspects, with their numbers of ioctl, open and
// openat (0: the architecture has no such call). A 64-bit x86 kernel also runs 32-bit programs (Wine's
// 32-bit loader among them), whose calls carry their own architecture and numbering.
struct Abi {
    uint32_t arch;
    uint32_t ioctlNumber;
    uint32_t openNumber;
    uint32_t openatNumber;
};

#if defined(__x86_64__)
constexpr Abi kAbis[] = {{AUDIT_ARCH_X86_64, 16, 2, 257}, {AUDIT_ARCH_I386, 54, 5, 295}};
#elif defined(__i386__)
constexpr Abi kAbis[] = {{AUDIT_ARCH_I386, 54, 5, 295}};
#elif defined(__aarch64__)
constexpr Abi kAbis[] = {{AUDIT_ARCH_AARCH64, 29, 0, 56}};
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

// A classic BPF program with forward jumps to labels, resolved once every label has its place.
class ProgramBuilder {
  public:
    enum Label : size_t { kAllow, kNotify, kRequests, kFirstAbi };

    void Load(uint32_t offset) { program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void Return(uint32_t action) { program.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
    // Jumps to `label` when the loaded value equals `value`; falls through otherwise.
    void JumpIfEqual(uint32_t value, size_t label) {
        jumps.push_back({program.size(), label});
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 0));
    }
    void Place(size_t label) {
        if (places.size() <= label) {
            places.resize(label + 1, 0);
        }
        places[label] = program.size();
    }
    std::vector<sock_filter> Finish() {
        for (const Jump& jump : jumps) {
            program[jump.at].jt = static_cast<uint8_t>(places[jump.label] - jump.at - 1);
        }
        return program;
    }

  private:
    struct Jump {
        size_t at;
        size_t label;
    };
    std::vector<sock_filter> program;
    std::vector<Jump> jumps;
    std::vector<size_t> places;
};

// arch ?= abi[i] -> nr ?= ioctl[i] -> request in kModemRequests -> notify; nr ?= open[i] or
// openat[i] -> notify (when opens are filtered); anything else is allowed.
std::vector<sock_filter> BuildProgram(FilteredOpens opens) {
    constexpr size_t kAbiCount = sizeof kAbis / sizeof kAbis[0];
    ProgramBuilder builder;
    builder.Load(offsetof(seccomp_data, arch));
    for (size_t i = 0; i < kAbiCount; ++i) {
        builder.JumpIfEqual(kAbis[i].arch, ProgramBuilder::kFirstAbi + i);
    }
    builder.Return(SECCOMP_RET_ALLOW);
    for (size_t i = 0; i < kAbiCount; ++i) {
        builder.Place(ProgramBuilder::kFirstAbi + i);
        builder.Load(offsetof(seccomp_data, nr));
        builder.JumpIfEqual(kAbis[i].ioctlNumber, ProgramBuilder::kRequests);
        if (opens == FilteredOpens::kAll) {
            for (const uint32_t number : {kAbis[i].openNumber, kAbis[i].openatNumber}) {
                if (number != 0) {
                    builder.JumpIfEqual(number, ProgramBuilder::kNotify);
                }
            }
        }
        builder.Return(SECCOMP_RET_ALLOW);
    }
    builder.Place(ProgramBuilder::kRequests);
    builder.Load(RequestOffset());
    for (const uint32_t request : kModemRequests) {
        builder.JumpIfEqual(request, ProgramBuilder::kNotify);
    }
    builder.Place(ProgramBuilder::kAllow);
    builder.Return(SECCOMP_RET_ALLOW);
    builder.Place(ProgramBuilder::kNotify);
    builder.Return(SECCOMP_RET_USER_NOTIF);
    return builder.Finish();
}

std::string Describe(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

FilteredCall ClassifyCall(uint32_t arch, int number) {
    for (const Abi& abi : kAbis) {
        if (abi.arch != arch || number < 0) {
            continue;
        }
        const auto unsignedNumber = static_cast<uint32_t>(number);
        if (unsignedNumber == abi.ioctlNumber) {
            return FilteredCall::kIoctl;
        }
        if (abi.openNumber != 0 && unsignedNumber == abi.openNumber) {
            return FilteredCall::kOpen;
        }
        if (unsignedNumber == abi.openatNumber) {
            return FilteredCall::kOpenat;
        }
    }
    return FilteredCall::kOther;
}

int InstallPortFilter(FilteredOpens opens, std::string* whyNot) {
    std::vector<sock_filter> program = BuildProgram(opens);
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

}  // namespace nyq::sim
