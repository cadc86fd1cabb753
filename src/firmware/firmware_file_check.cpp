// SPDX-License-Identifier: MIT
#include "firmware/firmware_file_check.h"

#include "NYQLib.h"
#include "firmware/firmware_build_settings.h"

namespace nyq::firmware {
namespace {

FirmwareFault FaultOfRead(platform::FileReadStatus status) {
    switch (status) {
        case platform::FileReadStatus::kRead:
            return FirmwareFault::kNone;
        case platform::FileReadStatus::kNotFound:
            return FirmwareFault::kNotFound;
        case platform::FileReadStatus::kCannotOpen:
            return FirmwareFault::kCannotOpen;
        case platform::FileReadStatus::kNotRegular:
            return FirmwareFault::kNotRegularFile;
        case platform::FileReadStatus::kTooLarge:
            return FirmwareFault::kTooLarge;
        case platform::FileReadStatus::kNoMemory:
            return FirmwareFault::kNoMemory;
        case platform::FileReadStatus::kReadFailed:
            break;
    }
    return FirmwareFault::kReadFailed;
}

FirmwareFault FaultOfImage(BinaryImageCheck check) {
    switch (check) {
        case BinaryImageCheck::kValid:
            return FirmwareFault::kNone;
        case BinaryImageCheck::kTooSmall:
            return FirmwareFault::kImageTooSmall;
        case BinaryImageCheck::kZeroLength:
            return FirmwareFault::kImageZeroLength;
        case BinaryImageCheck::kPastEnd:
            return FirmwareFault::kImagePastEnd;
        case BinaryImageCheck::kBadChecksum:
            break;
    }
    return FirmwareFault::kImageBadChecksum;
}

void NoteFile(const platform::FileContents& file, FirmwareFileCheck* check) {
    check->kind = file.kind;
    check->fileSize = file.fileSize;
    check->fault = FaultOfRead(file.status);
}

}  // namespace

FirmwareFileCheck CheckHexFirmware(const char* path, HexTokenReader& reader) {
    FirmwareFileCheck check;
    reader.Open(path);
    NoteFile(reader.File(), &check);
    if (!check.Passed()) {
        return check;
    }
    check.hex = CheckHexFile(reader);
    if (check.hex.check == HexFileCheck::kBadRecord) {
        check.fault = FirmwareFault::kHexRecord;
    } else if (check.hex.check == HexFileCheck::kMarkerCount) {
        check.fault = FirmwareFault::kHexMarkerCount;
    } else if (check.hex.check == HexFileCheck::kReadError || !reader.Rewind()) {
        check.fault = FirmwareFault::kReadFailed;
    }
    return check;
}

FirmwareFileCheck CheckBinaryFirmware(const char* path, BinaryImageFile& image) {
    FirmwareFileCheck check;
    check.binary = true;
    const bool loaded = image.Load(path, kMinBinaryImageSize);
    NoteFile(image.File(), &check);
    if (!check.Passed()) {
        return check;
    }
    // A file read whole but too short was released again; the check below says so.
    check.image = CheckBinaryImage(loaded ? image.Data() : nullptr, loaded ? image.Size() : 0, kImageMask);
    check.fault = FaultOfImage(check.image.check);
    return check;
}

FirmwareFileCheck CheckFirmwareFile(const char* path, int fileFormat) {
    HexTokenReader reader;
    BinaryImageFile image;
    if (fileFormat != NYQ_FIRMWARE_BIN) {
        FirmwareFileCheck check = CheckHexFirmware(path, reader);
        if (check.fault == FirmwareFault::kHexRecord || check.fault == FirmwareFault::kHexMarkerCount) {
            check.validInOtherFormat = CheckBinaryFirmware(path, image).Passed();
        }
        return check;
    }
    FirmwareFileCheck check = CheckBinaryFirmware(path, image);
    const bool badRecords = check.fault == FirmwareFault::kImageZeroLength ||
                            check.fault == FirmwareFault::kImagePastEnd ||
                            check.fault == FirmwareFault::kImageBadChecksum;
    if (!badRecords) {
        return check;
    }
    check.validInOtherFormat = CheckHexFirmware(path, reader).Passed();
    for (unsigned mask = 0; mask <= 0xFF && check.fittingImageMask < 0; ++mask) {
        if (mask != kImageMask &&
            CheckBinaryImage(image.Data(), image.Size(), static_cast<uint8_t>(mask)).check ==
                BinaryImageCheck::kValid) {
            check.fittingImageMask = static_cast<int>(mask);
        }
    }
    return check;
}

}  // namespace nyq::firmware
