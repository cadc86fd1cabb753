// SPDX-License-Identifier: MIT
// The values that tie the library to the reader's firmware files, chosen when the library is built
// (cmake/Firmware.cmake): the marker that an Intel HEX firmware file carries at 0100h and 0110h, the
// mask of binary images, and the largest file a download reads.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef NYQ_FIRMWARE_MARKER_HEX
#error "NYQ_FIRMWARE_MARKER_HEX is set by the build (cmake/Firmware.cmake)"
#endif
#ifndef NYQ_IMAGE_MASK_VALUE
#error "NYQ_IMAGE_MASK_VALUE is set by the build (cmake/Firmware.cmake)"
#endif
#ifndef NYQ_FIRMWARE_MAX_FILE_SIZE_VALUE
#error "NYQ_FIRMWARE_MAX_FILE_SIZE_VALUE is set by the build (cmake/Firmware.cmake)"
#endif

namespace nyq::firmware {

// The marker as a file writes it: 48 upper-case hexadecimal digits.
constexpr char kMarkerHex[] = NYQ_FIRMWARE_MARKER_HEX;
constexpr size_t kMarkerSize = 24;
static_assert(sizeof(kMarkerHex) == kMarkerSize * 2 + 1, "the marker is 24 bytes");

// The marker is split over two records: 16 bytes at load address 0100h, then 8 bytes at 0110h.
constexpr size_t kMarkerFirstPartSize = 16;
constexpr size_t kMarkerSecondPartSize = kMarkerSize - kMarkerFirstPartSize;
constexpr uint16_t kMarkerFirstAddress = 0x0100;
constexpr uint16_t kMarkerSecondAddress = 0x0110;

// Every byte of a binary image that the library interprets is first combined with this by exclusive-or.
constexpr uint8_t kImageMask = NYQ_IMAGE_MASK_VALUE;

// A download holds its whole file in memory, so a larger file is refused from its size alone.
constexpr uint64_t kMaxFirmwareFileSize = NYQ_FIRMWARE_MAX_FILE_SIZE_VALUE;

// Byte i of the marker (0 to 23), for whatever writes firmware files.
constexpr uint8_t MarkerByte(size_t index) {
    const auto digit = [](char c) -> uint8_t {
        return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    };
    return static_cast<uint8_t>(digit(kMarkerHex[2 * index]) * 16 + digit(kMarkerHex[2 * index + 1]));
}

}  // namespace nyq::firmware
