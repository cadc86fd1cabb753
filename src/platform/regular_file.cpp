// SPDX-License-Identifier: MIT
#include "platform/regular_file.h"

#include <new>

namespace nyq::platform {

void ReadOpenRegularFile(void* file, ReadWholeFile readWhole, uint64_t maxSize, FileContents* contents) {
    if (contents->fileSize > maxSize || contents->fileSize > SIZE_MAX) {
        contents->status = FileReadStatus::kTooLarge;
        return;
    }
    const auto size = static_cast<size_t>(contents->fileSize);
    contents->data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!contents->data) {
        contents->status = FileReadStatus::kNoMemory;
        return;
    }
    if (!readWhole(file, contents->data.get(), size)) {
        contents->data.reset();
        contents->status = FileReadStatus::kReadFailed;
        return;
    }
    contents->size = size;
    contents->status = FileReadStatus::kRead;
}

}  // namespace nyq::platform
