// SPDX-License-Identifier: MIT
#include "firmware/hex_file_check.h"

namespace nyq::firmware {

HexFileInfo CheckHexFile(HexTokenReader& reader) {
    HexFileInfo info;
    for (;;) {
        const TokenResult token = reader.Next();
        if (token == TokenResult::kEnd) {
            break;
        }
        if (token == TokenResult::kReadError) {
            info.check = HexFileCheck::kReadError;
            return info;
        }
        const HexRecordInfo record = token == TokenResult::kTooLong
                                         ? HexRecordInfo{HexRecordCheck::kTooLong}
                                         : CheckHexRecord(reader.Token(), reader.TokenLength());
        if (record.check != HexRecordCheck::kValid) {
            info.check = HexFileCheck::kBadRecord;
            info.record = record.check;
            info.line = reader.Line();
            return info;
        }
        if (record.marker != MarkerPart::kNone) {
            ++info.markerRecords;
        }
        if (record.marker == MarkerPart::kFirst) {
            ++info.firstPartRecords;
        }
        if (record.markerInOtherCase && info.otherCaseMarkerLine == 0) {
            info.otherCaseMarkerLine = reader.Line();
        }
        ++info.recordCount;
    }
    if (info.markerRecords != kRequiredMarkerRecords) {
        info.check = HexFileCheck::kMarkerCount;
    }
    return info;
}

}  // namespace nyq::firmware
