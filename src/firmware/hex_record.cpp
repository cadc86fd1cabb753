// SPDX-License-Identifier: MIT
#include "firmware/hex_record.h"

#include <cstdint>
#include <cstring>

#include "firmware/firmware_build_settings.h"

namespace nyq::firmware {
namespace {

// Character positions within a record.
constexpr size_t kCountPosition = 1;
constexpr size_t kAddressPosition = 3;
constexpr size_t kAddressDigits = 4;
constexpr size_t kDataPosition = 9;
constexpr size_t kShortestRecord = 4;

constexpr size_t kFirstPartDigits = kMarkerFirstPartSize * 2;
constexpr size_t kSecondPartDigits = kMarkerSecondPartSize * 2;

// The byte written by the two digits at `pair`; false if either is no digit.
bool ReadByte(const char* pair, uint8_t* value) {
    const int high = HexDigitValue(pair[0]);
    const int low = HexDigitValue(pair[1]);
    if (high < 0 || low < 0) {
        return false;
    }
    *value = static_cast<uint8_t>(high * 16 + low);
    return true;
}

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameText(const char* a, const char* b, size_t length, bool anyCase) {
    if (!anyCase) {
        return std::memcmp(a, b, length) == 0;
    }
    for (size_t i = 0; i < length; ++i) {
        if (UpperCase(a[i]) != UpperCase(b[i])) {
            return false;
        }
    }
    return true;
}

// The marker is compared as text, upper-case digits only, against the start of the data digits.
bool CarriesMarkerPart(const char* record, size_t dataDigits, const char* address, const char* partDigits,
                       size_t partLength, bool anyCase) {
    return dataDigits >= partLength &&
           SameText(record + kAddressPosition, address, kAddressDigits, anyCase) &&
           SameText(record + kDataPosition, partDigits, partLength, anyCase);
}

MarkerPart FindMarkerPart(const char* record, size_t dataDigits, bool anyCase) {
    if (CarriesMarkerPart(record, dataDigits, "0100", kMarkerHex, kFirstPartDigits, anyCase)) {
        return MarkerPart::kFirst;
    }
    if (CarriesMarkerPart(record, dataDigits, "0110", kMarkerHex + kFirstPartDigits, kSecondPartDigits,
                          anyCase)) {
        return MarkerPart::kSecond;
    }
    return MarkerPart::kNone;
}

HexRecordCheck CheckSyntax(const char* record, size_t length) {
    if (length > kMaxHexRecordLength) {
        return HexRecordCheck::kTooLong;
    }
    if (length == 0 || record[0] != ':') {
        return HexRecordCheck::kNoColon;
    }
    if (length < kShortestRecord) {
        return HexRecordCheck::kTooShort;
    }
    uint8_t count = 0;
    if (!ReadByte(record + kCountPosition, &count)) {
        return HexRecordCheck::kBadDigit;
    }
    if (count == 0) {
        const size_t endLength = sizeof(kHexEndOfFileRecord) - 1;
        return length == endLength && std::memcmp(record, kHexEndOfFileRecord, endLength) == 0
                   ? HexRecordCheck::kValid
                   : HexRecordCheck::kBadEmptyRecord;
    }
    if (length != 2 * static_cast<size_t>(count) + kHexRecordFrameCharacters) {
        return HexRecordCheck::kBadLength;
    }
    unsigned sum = 0;
    for (size_t position = kCountPosition; position + 1 < length; position += 2) {
        uint8_t value = 0;
        if (!ReadByte(record + position, &value)) {
            return HexRecordCheck::kBadDigit;
        }
        sum += value;
    }
    return (sum & 0xFFu) == 0 ? HexRecordCheck::kValid : HexRecordCheck::kBadChecksum;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

HexRecordInfo CheckHexRecord(const char* record, size_t length) {
    HexRecordInfo info;
    info.check = CheckSyntax(record, length);
    if (info.check == HexRecordCheck::kValid && length > kHexRecordFrameCharacters) {
        const size_t dataDigits = length - kHexRecordFrameCharacters;
        info.marker = FindMarkerPart(record, dataDigits, false);
        info.markerInOtherCase =
            info.marker == MarkerPart::kNone && FindMarkerPart(record, dataDigits, true) != MarkerPart::kNone;
    }
    return info;
}

}  // namespace nyq::firmware
