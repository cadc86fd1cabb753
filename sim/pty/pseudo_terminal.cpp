// SPDX-License-Identifier: MIT
#include "pty/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace nyq::sim {

// Opens a pseudo-terminal pair, puts it in raw mode and moves bytes through the master. A failure
// up to reading the slave's settings leaves master at -1, which is what IsOpen() tests.
// CloseMaster() hangs up early, while the slave stays open until destruction.
PseudoTerminal::PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        return;
    }
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (name != nullptr) {
        slavePath = name;
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    termios raw{};
    // A failed grantpt, unlockpt or ptsname leaves slave at -1, so this check covers them too.
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        CloseMaster();
        return;
    }
    // No echo and no translation from the start, so that the master sees only what the library sends.
    cfmakeraw(&raw);
    (void)tcsetattr(slave, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
    if (slave >= 0) {
        (void)close(slave);
    }
}

bool PseudoTerminal::Send(const unsigned char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t written = write(master, data + sent, length - sent);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // A write may take only part of the data; the next pass continues after it.
        sent += static_cast<size_t>(written);
    }
    return true;
}

std::vector<unsigned char> PseudoTerminal::Receive(size_t count, std::chrono::milliseconds limit) {
    std::vector<unsigned char> bytes;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // A limit of zero returns empty without polling, and a remainder below one millisecond
        // counts as zero.
        if (left.count() <= 0) {
            break;
        }
        pollfd entry{master, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (entry.revents & POLLIN) == 0) {
            break;
        }
        unsigned char chunk[256];
        // Capped so that surplus bytes stay queued for the next call: a count of 300 reads at most
        // 256, then 44.
        const size_t wanted = count - bytes.size() < sizeof chunk ? count - bytes.size() : sizeof chunk;
        const ssize_t got = read(master, chunk, wanted);
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

void PseudoTerminal::CloseMaster() {
    if (master >= 0) {
        (void)close(master);
        // Lets the destructor call this again without closing a reused descriptor number.
        master = -1;
    }
}

}  // namespace nyq::sim
