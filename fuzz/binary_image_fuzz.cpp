// SPDX-License-Identifier: MIT
// Any image is judged without reading past its end; a valid image's records fill it exactly.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "firmware/binary_image.h"

// Splits the input into a mask byte and an image, then re-walks an accepted image to cross-check
// the record count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t mask = data[0];
    const size_t imageSize = size - 1;
    // Sized exactly so a sanitizer catches a read past the image; an empty one still gets one
    // byte.
    std::unique_ptr<uint8_t[]> image(new uint8_t[imageSize == 0 ? 1 : imageSize]);
    for (size_t i = 0; i < imageSize; ++i) {
        image[i] = data[i + 1];
    }
    const nyq::firmware::BinaryImageInfo info = nyq::firmware::CheckBinaryImage(image.get(), imageSize, mask);
    if (info.check == nyq::firmware::BinaryImageCheck::kValid) {
        size_t offset = 0;
        size_t records = 0;
        while (offset < imageSize) {
            const size_t length = nyq::firmware::BinaryRecordLength(image[offset], mask);
            // A zero length would stall the walk forever.
            if (length == 0) {
                std::abort();
            }
            offset += length;
            ++records;
        }
        // The last record can carry offset beyond imageSize, which also ends the loop.
        if (offset != imageSize || records != info.recordCount) {
            std::abort();
        }
    }
    return 0;
}
