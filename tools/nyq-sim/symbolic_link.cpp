// SPDX-License-Identifier: MIT
#include "symbolic_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace nyq::simtool {
namespace {

// Tries for a fresh temporary name before giving up: a clash needs another process to have picked
// the same random number.
constexpr int kNameAttempts = 16;

}  // namespace

ExistingName LookAt(const std::string& path) {
    ExistingName name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        name.error = errno;
        name.kind = errno == ENOENT ? ExistingName::Kind::kNothing : ExistingName::Kind::kOther;
        return name;
    }
    if (!S_ISLNK(status.st_mode)) {
        name.kind = ExistingName::Kind::kOther;
        return name;
    }
    char target[4096] = {};
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
        name.error = errno;
        name.kind = ExistingName::Kind::kOther;
        return name;
    }
    name.kind = ExistingName::Kind::kLink;
    name.target.assign(target, static_cast<size_t>(length));
    return name;
}

bool PlaceLink(const std::string& path, const std::string& target) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string fresh =
            path + ".nyq-sim-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000U);
        if (symlink(target.c_str(), fresh.c_str()) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        if (rename(fresh.c_str(), path.c_str()) != 0) {
            const int error = errno;
            (void)unlink(fresh.c_str());
            errno = error;
            return false;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

bool NamesPseudoTerminal(const std::string& target) {
    return target.rfind("/dev/pts/", 0) == 0;
}

}  // namespace nyq::simtool
