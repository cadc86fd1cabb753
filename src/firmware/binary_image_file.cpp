// SPDX-License-Identifier: MIT
#include "firmware/binary_image_file.h"

#include "firmware/firmware_build_settings.h"

namespace nyq::firmware {

bool BinaryImageFile::Load(const char* path, size_t minimumSize, ImageLoadObserver* observer) {
    file = platform::ReadRegularFile(path, kMaxFirmwareFileSize, platform::FileMode::kBinary);
    if (file.status != platform::FileReadStatus::kRead) {
        return false;
    }
    if (file.size < minimumSize || file.size == 0) {
        file.data.reset();
        file.size = 0;
        return false;
    }
    if (observer != nullptr) {
        observer->SizeKnown();
        observer->BufferReady();
    }
    return true;
}

void BinaryImageFile::Close() {
    file.data.reset();
    file.size = 0;
}

}  // namespace nyq::firmware
