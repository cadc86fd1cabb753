// SPDX-License-Identifier: MIT
// ReadRegularFile on Windows. Paths in the device namespace ("\\.\COM1", "\\.\pipe\name") are refused
// by their name, before anything is opened: opening a port or a pipe acts on it. Whatever else is
// opened must then be a disk file (not a console, a DOS device name or a remote pipe), or it is closed
// again unread.
#include "platform/regular_file.h"
#include "platform/win32/win32_api.h"

namespace nyq::platform {
namespace {

// The most one ReadFile is asked for.
constexpr win32::DWORD kLargestRead = win32::DWORD{1} << 30;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "\\.\..." always names a device; "\\?\..." too, unless a drive ("\\?\C:") or a share ("\\?\UNC\")
// follows. Either slash works in these prefixes.
bool IsDeviceNamespacePath(const char* path) {
    if (!IsSeparator(path[0]) || !IsSeparator(path[1]) || (path[2] != '.' && path[2] != '?') ||
        !IsSeparator(path[3])) {
        return false;
    }
    if (path[2] == '.') {
        return true;
    }
    const char* rest = path + 4;
    if (IsDriveLetter(rest[0]) && rest[1] == ':') {
        return false;
    }
    const bool share = (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
                       (rest[2] == 'C' || rest[2] == 'c') && IsSeparator(rest[3]);
    return !share;
}

FileReadStatus StatusOfLastError() {
    const win32::DWORD error = win32::GetLastError();
    return error == win32::kErrorFileNotFound || error == win32::kErrorPathNotFound ||
                   error == win32::kErrorInvalidName
               ? FileReadStatus::kNotFound
               : FileReadStatus::kCannotOpen;
}

FileKind KindOfType(win32::DWORD type) {
    switch (type) {
        case win32::kFileTypeDisk:
            return FileKind::kRegular;
        case win32::kFileTypeChar:
            return FileKind::kDevice;
        case win32::kFileTypePipe:
            return FileKind::kFifo;
        default:
            return FileKind::kUnknown;
    }
}

class OpenFile {
  public:
    explicit OpenFile(win32::HANDLE handle) : handle(handle) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (IsOpen()) {
            win32::CloseHandle(handle);
        }
    }
    bool IsOpen() const { return !win32::IsInvalidHandleValue(handle); }
    win32::HANDLE Handle() const { return handle; }

  private:
    win32::HANDLE handle;
};

bool ReadWhole(void* file, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const win32::DWORD want =
            size - done < kLargestRead ? static_cast<win32::DWORD>(size - done) : kLargestRead;
        win32::DWORD got = 0;
        if (win32::ReadFile(file, data + done, want, &got, nullptr) == win32::kFalse || got == 0) {
            return false;  // an error, or a file that shrank since it was opened
        }
        done += got;
    }
    return true;
}

// Text mode of the C runtime ends the text at the first Ctrl-Z.
constexpr uint8_t kTextEnd = 0x1A;

size_t TextLength(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == kTextEnd) {
            return i;
        }
    }
    return size;
}

}  // namespace

FileContents ReadRegularFile(const char* path, uint64_t maxSize, FileMode mode) {
    FileContents contents;
    if (path == nullptr) {
        return contents;
    }
    if (IsDeviceNamespacePath(path)) {
        contents.kind = FileKind::kDevice;
        contents.status = FileReadStatus::kNotRegular;
        return contents;
    }
    const win32::DWORD attributes = win32::GetFileAttributesA(path);
    if (attributes == win32::kInvalidFileAttributes) {
        contents.status = StatusOfLastError();
        return contents;
    }
    if ((attributes & win32::kFileAttributeDirectory) != 0) {
        contents.kind = FileKind::kDirectory;
        contents.status = FileReadStatus::kNotRegular;
        return contents;
    }
    const OpenFile file(win32::CreateFileA(path, win32::kGenericRead,
                                           win32::kFileShareRead | win32::kFileShareWrite, nullptr,
                                           win32::kOpenExisting, win32::kFileAttributeNormal, nullptr));
    if (!file.IsOpen()) {
        contents.status = StatusOfLastError();
        return contents;
    }
    contents.kind = KindOfType(win32::GetFileType(file.Handle()));
    if (contents.kind != FileKind::kRegular) {
        contents.status = FileReadStatus::kNotRegular;
        return contents;
    }
    int64_t fileSize = 0;
    if (win32::GetFileSizeEx(file.Handle(), &fileSize) == win32::kFalse || fileSize < 0) {
        contents.status = FileReadStatus::kReadFailed;
        return contents;
    }
    contents.fileSize = static_cast<uint64_t>(fileSize);
    ReadOpenRegularFile(file.Handle(), &ReadWhole, maxSize, &contents);
    if (contents.status == FileReadStatus::kRead && mode == FileMode::kText) {
        contents.size = TextLength(contents.data.get(), contents.size);
    }
    return contents;
}

}  // namespace nyq::platform
