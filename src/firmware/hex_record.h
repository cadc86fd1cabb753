// SPDX-License-Identifier: MIT
// One record of an Intel HEX firmware file, as the download tests it before anything is sent: its
// syntax, length and checksum, and whether it carries a part of the firmware marker.
#pragma once

#include <cstddef>

namespace nyq::firmware {

// Colon, count, address, type and checksum: what a record holds besides its data digits.
constexpr size_t kHexRecordFrameCharacters = 11;
// Characters a record may have: 99, which is 44 data bytes. A longer record is refused.
constexpr size_t kMaxHexRecordLength = 99;
constexpr size_t kMaxHexRecordData = (kMaxHexRecordLength - kHexRecordFrameCharacters) / 2;

// The only record with a byte count of 0 that a file may hold, compared as text.
constexpr char kHexEndOfFileRecord[] = ":00000001FF";

enum class HexRecordCheck {
    kValid,
    kNoColon,         // the first character is not ':'
    kTooShort,        // fewer than 4 characters
    kTooLong,         // more than kMaxHexRecordLength characters
    kBadDigit,        // a character after ':' that is no hexadecimal digit
    kBadEmptyRecord,  // byte count 0, but not the end-of-file record
    kBadLength,       // the length disagrees with the byte count
    kBadChecksum,     // the bytes do not add up to 0 modulo 256
};

// Which part of the firmware marker a valid record carries.
enum class MarkerPart { kNone, kFirst, kSecond };

struct HexRecordInfo {
    HexRecordCheck check = HexRecordCheck::kValid;
    MarkerPart marker = MarkerPart::kNone;
    // A valid record that would carry a marker part if its digits were upper-case: it does not count,
    // but it tells why a file lacks its markers.
    bool markerInOtherCase = false;
};

// The value of a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);

// Tests the `length` characters at `record` (no terminating zero needed; white space is no part of a
// record). Reads nothing beyond `length`.
HexRecordInfo CheckHexRecord(const char* record, size_t length);

}  // namespace nyq::firmware
