// SPDX-License-Identifier: MIT
#include "firmware/firmware_refusal_text.h"

#include <cstdint>

#include "firmware/firmware_build_settings.h"

namespace nyq::firmware {
namespace {

// Numbers go through std::to_string rather than printf formats, which the C runtimes of the systems
// do not all read alike.
template <typename Number>
std::string N(Number value) {
    return std::to_string(value);
}

// A byte as the documents write it: "5Ah".
std::string HexByte(unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[(value >> 4) & 0x0F], kDigits[value & 0x0F], 'h'};
}

const char* KindName(platform::FileKind kind) {
    switch (kind) {
        case platform::FileKind::kDirectory:
            return "a directory";
        case platform::FileKind::kFifo:
            return "a FIFO or pipe";
        case platform::FileKind::kDevice:
            return "a device";
        case platform::FileKind::kSocket:
            return "a socket";
        case platform::FileKind::kRegular:
        case platform::FileKind::kUnknown:
            break;
    }
    return "not a file that can be read";
}

const char* RecordFault(HexRecordCheck check) {
    switch (check) {
        case HexRecordCheck::kNoColon:
            return "does not start with ':'";
        case HexRecordCheck::kTooShort:
            return "has fewer than 4 characters";
        case HexRecordCheck::kTooLong:
            return "is longer than 99 characters (44 data bytes), the longest record taken";
        case HexRecordCheck::kBadDigit:
            return "holds a character that is no hexadecimal digit";
        case HexRecordCheck::kBadEmptyRecord:
            return "has a byte count of 0 but is not the end-of-file record :00000001FF (upper-case)";
        case HexRecordCheck::kBadLength:
            return "has a length that disagrees with its byte count (n data bytes take 2n + 11 characters)";
        case HexRecordCheck::kBadChecksum:
            return "has a wrong checksum (its bytes do not add up to 0 modulo 256)";
        case HexRecordCheck::kValid:
            break;
    }
    return "is malformed";
}

std::string MarkerCount(const HexFileInfo& hex) {
    std::string text = "the file carries " + N(hex.markerRecords) + " firmware marker records (" +
                       N(hex.firstPartRecords) + " at 0100h, " + N(hex.markerRecords - hex.firstPartRecords) +
                       " at 0110h), it must carry exactly 2: the marker's first 16 bytes at 0100h and its "
                       "last 8 at 0110h, in upper-case digits";
    if (hex.otherCaseMarkerLine != 0) {
        text += "; the record on line " + N(hex.otherCaseMarkerLine) +
                " writes a marker part in lower-case digits, which do not count";
    } else if (hex.markerRecords == 0) {
        text += std::string("; this library's marker is ") + kMarkerHex;
    }
    return text;
}

std::string ImageRecord(const BinaryImageInfo& image, const std::string& what) {
    return "record " + N(image.recordCount + 1) + " at offset " + N(image.offset) + ": " + what;
}

std::string Refusal(const FirmwareFileCheck& check) {
    switch (check.fault) {
        case FirmwareFault::kNotFound:
            return "no such file";
        case FirmwareFault::kCannotOpen:
            return "the file cannot be opened (no access, or held by another program)";
        case FirmwareFault::kNotRegularFile:
            return std::string("not a regular file but ") + KindName(check.kind) +
                   "; only regular files are read";
        case FirmwareFault::kTooLarge:
            return "the file has " + N(check.fileSize) + " bytes, more than the " + N(kMaxFirmwareFileSize) +
                   " that a firmware file may have";
        case FirmwareFault::kNoMemory:
            return "no memory for the file's " + N(check.fileSize) + " bytes";
        case FirmwareFault::kReadFailed:
            return "the file could not be read whole (it shrank, or a read failed)";
        case FirmwareFault::kHexRecord:
            return "record " + N(check.hex.recordCount + 1) + " (line " + N(check.hex.line) + ") " +
                   RecordFault(check.hex.record);
        case FirmwareFault::kHexMarkerCount:
            return MarkerCount(check.hex);
        case FirmwareFault::kImageTooSmall:
            return "the image has " + N(check.fileSize) + " bytes, fewer than the " + N(kMinBinaryImageSize) +
                   " an image must have";
        case FirmwareFault::kImageZeroLength:
            return ImageRecord(check.image,
                               "its length byte gives length 0 under the image mask " + HexByte(kImageMask));
        case FirmwareFault::kImagePastEnd:
            return ImageRecord(check.image, "its length " + N(check.image.length) +
                                                " runs past the end of the " + N(check.fileSize) +
                                                "-byte image");
        case FirmwareFault::kImageBadChecksum:
            return ImageRecord(check.image, "its " + N(check.image.length) +
                                                " bytes, each combined with the image mask " +
                                                HexByte(kImageMask) + ", add up to " +
                                                HexByte(check.image.sum) + ", not 00h");
        case FirmwareFault::kNone:
            break;
    }
    return {};
}

}  // namespace

std::string DescribeFirmwareCheck(const FirmwareFileCheck& check) {
    if (check.Passed()) {
        return std::string("a valid ") + (check.binary ? "binary image" : "Intel HEX firmware file") + ", " +
               N(check.RecordCount()) + " records";
    }
    std::string text = Refusal(check);
    if (check.validInOtherFormat) {
        text += check.binary ? "; the file is a valid Intel HEX firmware file: send it without --bin"
                             : "; the file is a valid binary image: send it with --bin";
    } else if (check.fittingImageMask >= 0) {
        text += "; the image is valid under the mask " +
                HexByte(static_cast<unsigned>(check.fittingImageMask)) + ", but this library is built with " +
                HexByte(kImageMask);
    }
    return text;
}

}  // namespace nyq::firmware
