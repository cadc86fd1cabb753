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
        if (token == TokenResult::kTooLong) {
            info.check = HexFileCheck::kBadRecord;
            info.record = HexRecordCheck::kTooLong;
            return info;
        }
        const HexRecordInfo record = CheckHexRecord(reader.Token(), reader.TokenLength());
        if (record.check != HexRecordCheck::kValid) {
            info.check = HexFileCheck::kBadRecord;
            info.record = record.check;
            return info;
        }
        if (record.marker != MarkerPart::kNone) {
            ++info.markerRecords;
        }
        ++info.recordCount;
    }
    if (info.markerRecords != kRequiredMarkerRecords) {
        info.check = HexFileCheck::kMarkerCount;
    }
    return info;
}

}  // namespace nyq::firmware
