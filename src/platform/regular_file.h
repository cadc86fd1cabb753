// SPDX-License-Identifier: MIT
// Reading a file whole, as the firmware downloads read theirs: only a regular file is read, nothing on
// the way blocks (a FIFO without a writer, a device), and a file above a size limit is refused from its
// size before any memory is taken for it. Each system's backend implements ReadRegularFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nyq::platform {

// What a path names.
enum class FileKind {
    kUnknown,  // nothing was found, or the system did not say
    kRegular,
    kDirectory,
    kFifo,  // a FIFO, or a pipe on Windows
    kDevice,
    kSocket,
};

enum class FileReadStatus {
    kRead,        // the whole file is in memory
    kNotFound,    // no file of that name (a null path included)
    kCannotOpen,  // it is there but cannot be opened (access, sharing)
    kNotRegular,  // a directory, FIFO, pipe, device or socket: refused before a byte is read
    kTooLarge,    // above the limit: refused from its size, nothing allocated
    kNoMemory,    // no buffer of the file's size could be had
    kReadFailed,  // the file could not be read to the size it had when it was opened
};

// How the bytes are to be taken. Text ends where the C runtime's text mode of the system ends it: on
// Windows at the first Ctrl-Z; elsewhere text and binary are the same bytes.
enum class FileMode { kBinary, kText };

struct FileContents {
    FileReadStatus status = FileReadStatus::kNotFound;
    FileKind kind = FileKind::kUnknown;
    uint64_t fileSize = 0;  // the size the system gave, also for a file refused for it
    size_t size = 0;        // bytes in `data`; below fileSize only for text cut at its end mark
    std::unique_ptr<uint8_t[]> data;
};

// Reads the file at `path` (the system's narrow encoding) whole, if it is a regular file of at most
// `maxSize` bytes. Never waits for another process, whatever the path names.
FileContents ReadRegularFile(const char* path, uint64_t maxSize, FileMode mode);

// What every backend does alike once it holds a regular file open whose size it has put in
// `contents->fileSize`: refuse it above `maxSize`, take the buffer, and have `readWhole` fill it with
// exactly that many bytes from `file`. Sets the status.
using ReadWholeFile = bool (*)(void* file, uint8_t* data, size_t size);
void ReadOpenRegularFile(void* file, ReadWholeFile readWhole, uint64_t maxSize, FileContents* contents);

}  // namespace nyq::platform
