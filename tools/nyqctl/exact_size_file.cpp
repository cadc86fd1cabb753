// SPDX-License-Identifier: MIT
#include "exact_size_file.h"

#include "platform/regular_file.h"

namespace nyq::tool {

const char* UnreadReason(platform::FileReadStatus status) {
    switch (status) {
        case platform::FileReadStatus::kNotFound:
            return "does not exist";
        case platform::FileReadStatus::kCannotOpen:
            return "cannot be opened";
        case platform::FileReadStatus::kNotRegular:
            return "is not a regular file";
        case platform::FileReadStatus::kNoMemory:
            return "cannot be read: out of memory";
        case platform::FileReadStatus::kRead:
        case platform::FileReadStatus::kTooLarge:
        case platform::FileReadStatus::kReadFailed:
            break;
    }
    return "could not be read";
}

ExactSizeRead ReadExactSizeFile(const std::string& path, size_t size, std::vector<uint8_t>* bytes,
                                std::string* problem) {
    const platform::FileContents file =
        platform::ReadRegularFile(path.c_str(), size, platform::FileMode::kBinary);
    if (file.status == platform::FileReadStatus::kTooLarge ||
        (file.status == platform::FileReadStatus::kRead && file.size != size)) {
        *problem = "holds " + std::to_string(file.fileSize) + " bytes, not " + std::to_string(size);
        return ExactSizeRead::kWrongSize;
    }
    if (file.status != platform::FileReadStatus::kRead) {
        *problem = UnreadReason(file.status);
        return ExactSizeRead::kUnreadable;
    }
    bytes->assign(file.data.get(), file.data.get() + size);
    return ExactSizeRead::kRead;
}

}  // namespace nyq::tool
