// SPDX-License-Identifier: MIT
// ReadRegularFile on POSIX. The name is looked at before it is opened, so that a FIFO or a device is
// never opened at all (opening one can block, or act on the device); the open itself does not block
// either, in case the name was replaced by a FIFO in between, and what was opened is looked at again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace nyq::platform {
namespace {

// The most one read() is asked for, well within what every system takes.
constexpr size_t kLargestRead = size_t{1} << 30;

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::kRegular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::kDirectory;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::kFifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return FileKind::kDevice;
    }
    if (S_ISSOCK(mode)) {
        return FileKind::kSocket;
    }
    return FileKind::kUnknown;
}

FileReadStatus StatusOfFailedLookUp(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP
               ? FileReadStatus::kNotFound
               : FileReadStatus::kCannotOpen;
}

// Sets the kind from `status` and tells whether the file may be read.
bool IsRegular(const struct stat& status, FileContents* contents) {
    contents->kind = KindOf(status.st_mode);
    if (contents->kind != FileKind::kRegular) {
        contents->status = FileReadStatus::kNotRegular;
        return false;
    }
    return true;
}

class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    int Descriptor() const { return descriptor; }

  private:
    int descriptor;
};

bool ReadWhole(void* file, uint8_t* data, size_t size) {
    const int descriptor = *static_cast<int*>(file);
    size_t done = 0;
    while (done < size) {
        const size_t want = size - done < kLargestRead ? size - done : kLargestRead;
        const ssize_t got = read(descriptor, data + done, want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;  // an error, or a file that shrank since it was opened
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

FileContents ReadRegularFile(const char* path, uint64_t maxSize, FileMode /*mode*/) {
    FileContents contents;
    if (path == nullptr) {
        return contents;
    }
    struct stat status {};
    if (stat(path, &status) != 0) {
        contents.status = StatusOfFailedLookUp(errno);
        return contents;
    }
    if (!IsRegular(status, &contents)) {
        return contents;
    }
    const OpenFile file(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Descriptor() < 0) {
        contents.status = StatusOfFailedLookUp(errno);
        return contents;
    }
    if (fstat(file.Descriptor(), &status) != 0) {
        contents.status = FileReadStatus::kReadFailed;
        return contents;
    }
    if (!IsRegular(status, &contents)) {
        return contents;
    }
    contents.fileSize = status.st_size < 0 ? 0 : static_cast<uint64_t>(status.st_size);
    int descriptor = file.Descriptor();
    ReadOpenRegularFile(&descriptor, &ReadWhole, maxSize, &contents);
    return contents;
}

}  // namespace nyq::platform
