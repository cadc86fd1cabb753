// SPDX-License-Identifier: MIT
// The test pass of both firmware downloads, with the precise reason a file is refused: the file
// itself (missing, not a regular file, too large), or the record that failed and how. The exports
// record only NYQ_ERR_GENERAL for all of these; the reason is for the tools and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firmware/binary_image.h"
#include "firmware/binary_image_file.h"
#include "firmware/hex_file_check.h"
#include "firmware/hex_token_reader.h"
#include "platform/regular_file.h"

namespace nyq::firmware {

enum class FirmwareFault {
    kNone,
    kNotFound,          // no file of that name, or no name
    kCannotOpen,        // access denied, or held by another program
    kNotRegularFile,    // a directory, FIFO, pipe, device or socket; `kind` says which
    kTooLarge,          // above kMaxFirmwareFileSize; `fileSize` says how large
    kNoMemory,          // no buffer of the file's size
    kReadFailed,        // the file shrank while it was read, or a read failed
    kHexRecord,         // `hex.record` says how the record after `hex.recordCount` failed
    kHexMarkerCount,    // `hex.markerRecords` is not 2
    kImageTooSmall,     // fewer than kMinBinaryImageSize bytes
    kImageZeroLength,   // `image` names the record
    kImagePastEnd,      // `image` names the record
    kImageBadChecksum,  // `image` names the record
};

struct FirmwareFileCheck {
    FirmwareFault fault = FirmwareFault::kNone;
    bool binary = false;  // the file was tested as a binary image
    platform::FileKind kind = platform::FileKind::kUnknown;
    uint64_t fileSize = 0;
    HexFileInfo hex;
    BinaryImageInfo image;

    // Filled only by CheckFirmwareFile, for a refused file: what else the file would pass as.
    bool validInOtherFormat = false;
    int fittingImageMask = -1;  // a mask other than the build's under which the image is valid

    bool Passed() const { return fault == FirmwareFault::kNone; }
    // N, the records that a download of the file sends.
    size_t RecordCount() const { return binary ? image.recordCount : hex.recordCount; }
};

// Reads `path` into `reader` and tests it as Intel HEX firmware; when it passes, the reader stands at
// the first record.
FirmwareFileCheck CheckHexFirmware(const char* path, HexTokenReader& reader);
// Reads `path` into `image` and tests it as a binary image.
FirmwareFileCheck CheckBinaryFirmware(const char* path, BinaryImageFile& image);
// The test that a download with this `fileFormat` (NYQ_FIRMWARE_BIN or any other value) makes, without a
// reader. A refused file is also tried as the other format and, as an image, with the other masks.
FirmwareFileCheck CheckFirmwareFile(const char* path, int fileFormat);

}  // namespace nyq::firmware
