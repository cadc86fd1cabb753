#include "firmware/binary_image_file.h"

#include <new>

namespace nyq::firmware {
namespace {

// The size of the open file, 0 when it has none that can be read (a folder, a stream without an end).
// Taking it from the file that is then read, rather than from a second look-up of its name, keeps the
// name in the one narrow encoding that fopen gives it and leaves no gap in which the file could change.
size_t OpenFileSize(std::FILE* file) {
    // A folder opens on some systems but reads nothing, and its end says nothing about a size.
    if (std::getc(file) == EOF || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(file);
    if (end <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return 0;
    }
    return static_cast<size_t>(end);
}

}  // namespace

bool BinaryImageFile::Load(const char* path, size_t minimumSize, ImageLoadObserver* observer) {
    Close();
    if (path == nullptr) {
        return false;
    }
    file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    const size_t fileSize = OpenFileSize(file);
    if (fileSize < minimumSize || fileSize == 0) {
        Close();
        return false;
    }
    if (observer != nullptr) {
        observer->SizeKnown();
    }
    data.reset(new (std::nothrow) uint8_t[fileSize]);
    if (data && observer != nullptr) {
        observer->BufferReady();
    }
    // One read of the whole file: a folder or a file that shrank delivers fewer bytes.
    if (!data || std::fread(data.get(), 1, fileSize, file) != fileSize) {
        Close();
        return false;
    }
    size = fileSize;
    return true;
}

void BinaryImageFile::Close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    data.reset();
    size = 0;
}

}  // namespace nyq::firmware
