// SPDX-License-Identifier: MIT
// The files the tools write, on POSIX: looked at with stat before anything is opened, opened with
// O_NONBLOCK (a FIFO put in the name's place meanwhile then fails with ENXIO or is refused by fstat
// instead of waiting for a reader), and written only once fstat has said that it is a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output_file.h"

namespace nyq::tool {
namespace {

const char* KindName(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no regular file";
}

std::string NotRegular(mode_t mode) {
    return std::string("is ") + KindName(mode) + ", not a regular file";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A regular file opened for writing, or -1 with the phrase in `problem`.
int OpenRegular(const std::string& path, int flags, std::string* problem) {
    *problem = OutputPathProblem(path);
    if (!problem->empty()) {
        return -1;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        *problem = std::string("cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *problem = NotRegular(status.st_mode);
        (void)close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string OutputPathProblem(const std::string& path) {
    if (path.empty()) {
        return "is no file name";
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return NotRegular(status.st_mode);
        }
        if (access(path.c_str(), W_OK) != 0) {
            return std::string("cannot be written: ") + std::strerror(errno);
        }
        return "";
    }
    if (errno != ENOENT) {
        return std::string("cannot be written: ") + std::strerror(errno);
    }
    const std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &status) != 0) {
        return "is in " + folder + ", which " +
               (errno == ENOENT ? std::string("does not exist")
                                : std::string("cannot be reached: ") + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        return "is in " + folder + ", which is no folder";
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot be made in " + folder + ": " + std::strerror(errno);
    }
    return "";
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* problem) {
    const int fd = OpenRegular(path, 0, problem);
    if (fd < 0) {
        return false;
    }
    // Emptied only once it is known to be a regular file of this process's choosing.
    bool written = ftruncate(fd, 0) == 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t done = 0; written && done < size;) {
        const ssize_t count = write(fd, bytes + done, size - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    if (!written) {
        *problem = std::string("cannot be written: ") + std::strerror(errno);
    }
    if (close(fd) != 0 && written) {
        *problem = std::string("cannot be written: ") + std::strerror(errno);
        written = false;
    }
    return written;
}

std::FILE* OpenFileToAppend(const std::string& path, std::string* problem) {
    const int fd = OpenRegular(path, O_APPEND, problem);
    if (fd < 0) {
        return nullptr;
    }
    // Writes to a regular file do not wait, so the stream may block as streams do.
    (void)fcntl(fd, F_SETFL, O_APPEND);
    std::FILE* file = fdopen(fd, "a");
    if (file == nullptr) {
        *problem = std::string("cannot be opened: ") + std::strerror(errno);
        (void)close(fd);
    }
    return file;
}

}  // namespace nyq::tool
