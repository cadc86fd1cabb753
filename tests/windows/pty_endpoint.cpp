#include "pty_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace nyq::wintest {

PtyEndpoint::~PtyEndpoint() {
    // The link may by now belong to a later endpoint: leave it to that one.
    char target[256] = {};
    if (!link.empty() && readlink(link.c_str(), target, sizeof target - 1) > 0 && slaveName == target) {
        unlink(link.c_str());
    }
    if (slave >= 0) {
        close(slave);
    }
    if (master >= 0) {
        close(master);
    }
}

bool PtyEndpoint::Open(const char* linkPath) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return false;
    }
    const char* name = ptsname(master);
    // Holding the slave open keeps the pty alive between the programs that open and close it: with
    // no slave open, reads on the master fail with EIO.
    slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("slave");
        return false;
    }
    slaveName = name;
    termios raw{};
    if (tcgetattr(slave, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    unlink(linkPath);
    if (symlink(slaveName.c_str(), linkPath) != 0) {
        std::perror("symlink");
        return false;
    }
    link = linkPath;
    std::printf("serving %s at %s\n", slaveName.c_str(), linkPath);
    std::fflush(stdout);
    return true;
}

size_t PtyEndpoint::ReadSome(unsigned char* buffer, size_t size, int timeoutMs) {
    pollfd input{master, POLLIN, 0};
    const int ready = poll(&input, 1, timeoutMs);
    if (ready == 0) {
        return 0;
    }
    if (ready < 0 || (input.revents & POLLIN) == 0) {
        // A hang-up or an error would wake poll at once, over and over.
        usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return 0;
    }
    const ssize_t count = read(master, buffer, size);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

bool PtyEndpoint::WriteAll(const unsigned char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(master, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::perror("write");
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace nyq::wintest
