// SPDX-License-Identifier: MIT
// The test pass over an Intel HEX firmware file: every record well formed, the end-of-file record the
// only empty one, and exactly two records carrying the parts of the firmware marker.
#pragma once

#include <cstddef>

#include "firmware/hex_record.h"
#include "firmware/hex_token_reader.h"

namespace nyq::firmware {

// Marker records a firmware file must carry: one for each part of the marker.
constexpr int kRequiredMarkerRecords = 2;

enum class HexFileCheck {
    kValid,
    kBadRecord,    // a record failed its test; `record` says how
    kReadError,    // no file was read
    kMarkerCount,  // the file does not carry exactly two marker records
};

struct HexFileInfo {
    HexFileCheck check = HexFileCheck::kValid;
    HexRecordCheck record = HexRecordCheck::kValid;  // the failing record's fault, for kBadRecord
    size_t recordCount = 0;                          // records that passed, N for a valid file
    size_t line = 0;                                 // the failing record's line, for kBadRecord
    int markerRecords = 0;
    int firstPartRecords = 0;        // of markerRecords, those at 0100h
    size_t otherCaseMarkerLine = 0;  // the first record that carries a marker part in lower-case digits
};

// Reads the file from where the reader stands to its end.
HexFileInfo CheckHexFile(HexTokenReader& reader);

}  // namespace nyq::firmware
