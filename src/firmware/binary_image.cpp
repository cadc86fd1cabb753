// SPDX-License-Identifier: MIT
#include "firmware/binary_image.h"

namespace nyq::firmware {

BinaryImageInfo CheckBinaryImage(const uint8_t* image, size_t size, uint8_t mask) {
    BinaryImageInfo info;
    if (image == nullptr || size < kMinBinaryImageSize) {
        info.check = BinaryImageCheck::kTooSmall;
        return info;
    }
    size_t position = 0;
    while (position < size) {
        const size_t length = BinaryRecordLength(image[position], mask);
        info.offset = position;
        info.length = length;
        if (length == 0) {
            info.check = BinaryImageCheck::kZeroLength;
            return info;
        }
        if (length > size - position) {
            info.check = BinaryImageCheck::kPastEnd;
            return info;
        }
        unsigned sum = 0;
        for (size_t i = 0; i < length; ++i) {
            sum += static_cast<uint8_t>(image[position + i] ^ mask);
        }
        if ((sum & 0xFFu) != 0) {
            info.sum = sum & 0xFFu;
            info.check = BinaryImageCheck::kBadChecksum;
            return info;
        }
        position += length;
        ++info.recordCount;
    }
    info.offset = 0;
    info.length = 0;
    return info;
}

}  // namespace nyq::firmware
