#include "firmware/binary_image_file.h"

#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>

namespace nyq::firmware {
namespace {

// The size that the file's status gives, 0 when there is none (no such file, a directory, or a name
// that cannot be converted).
size_t StatusSize(const char* path) {
    try {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::path(path), error);
        if (error || bytes > SIZE_MAX) {
            return 0;
        }
        return static_cast<size_t>(bytes);
    } catch (...) {
        return 0;
    }
}

}  // namespace

bool BinaryImageFile::Load(const char* path, size_t minimumSize) {
    Close();
    if (path == nullptr) {
        return false;
    }
    const size_t fileSize = StatusSize(path);
    if (fileSize < minimumSize || fileSize == 0) {
        return false;
    }
    data.reset(new (std::nothrow) uint8_t[fileSize]);
    if (!data) {
        return false;
    }
    file = std::fopen(path, "rb");
    if (file == nullptr) {
        data.reset();
        return false;
    }
    if (std::fread(data.get(), 1, fileSize, file) != fileSize) {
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
