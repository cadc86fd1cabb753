// SPDX-License-Identifier: MIT
// The binary firmware image: records back to back, each opened by a length byte that, combined with the
// image mask, gives the record's whole length; the bytes of a record, each combined with the mask, add up
// to 0 modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyq::firmware {

// An image file shorter than this is refused before it is read.
constexpr size_t kMinBinaryImageSize = 10;

enum class BinaryImageCheck {
    kValid,
    kTooSmall,     // fewer than kMinBinaryImageSize bytes
    kZeroLength,   // a length byte that gives 0
    kPastEnd,      // a record that runs past the end of the image
    kBadChecksum,  // a record whose bytes do not add up to 0 modulo 256
};

struct BinaryImageInfo {
    BinaryImageCheck check = BinaryImageCheck::kValid;
    size_t recordCount = 0;  // records counted before the check ended
    // The failing record: where it starts, the length its length byte gives, and (kBadChecksum) what
    // its bytes add up to.
    size_t offset = 0;
    size_t length = 0;
    unsigned sum = 0;
};

// The whole length of the record whose length byte is `lengthByte`.
constexpr size_t BinaryRecordLength(uint8_t lengthByte, uint8_t mask) {
    return static_cast<uint8_t>(lengthByte ^ mask);
}

// Tests that the `size` bytes at `image` are valid records that fill it exactly.
BinaryImageInfo CheckBinaryImage(const uint8_t* image, size_t size, uint8_t mask);

}  // namespace nyq::firmware
