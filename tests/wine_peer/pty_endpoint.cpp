// SPDX-License-Identifier: MIT
#include "pty_endpoint.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace nyq::wintest {

PtyEndpoint::~PtyEndpoint() {
    // The link may by now belong to a later endpoint: leave it to that one.
    char target[256] = {};
    if (!link.empty() && readlink(link.c_str(), target, sizeof target - 1) > 0 && pty.SlavePath() == target) {
        unlink(link.c_str());
    }
}

bool PtyEndpoint::Open(const char* linkPath) {
    if (!pty.IsOpen()) {
        std::perror("pty");
        return false;
    }
    unlink(linkPath);
    if (symlink(pty.SlavePath().c_str(), linkPath) != 0) {
        std::perror("symlink");
        return false;
    }
    link = linkPath;
    std::printf("serving %s at %s\n", pty.SlavePath().c_str(), linkPath);
    std::fflush(stdout);
    return true;
}

size_t PtyEndpoint::ReadSome(unsigned char* buffer, size_t size, int timeoutMs) {
    pollfd input{pty.MasterFd(), POLLIN, 0};
    const int ready = poll(&input, 1, timeoutMs);
    if (ready == 0) {
        return 0;
    }
    if (ready < 0 || (input.revents & POLLIN) == 0) {
        // A hang-up or an error would wake poll at once, over and over.
        usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return 0;
    }
    const ssize_t count = read(pty.MasterFd(), buffer, size);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

bool PtyEndpoint::WriteAll(const unsigned char* data, size_t length) {
    if (!pty.Send(data, length)) {
        std::perror("write");
        return false;
    }
    return true;
}

}  // namespace nyq::wintest
