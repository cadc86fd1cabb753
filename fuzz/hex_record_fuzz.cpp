// SPDX-License-Identifier: MIT
// Any bytes handed to the record test give a verdict without reading past them, and a record judged
// valid has the layout its byte count promises.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "firmware/hex_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that a read past the record is caught by the sanitizer.
    std::unique_ptr<char[]> record(new char[size == 0 ? 1 : size]);
    for (size_t i = 0; i < size; ++i) {
        record[i] = static_cast<char>(data[i]);
    }
    const nyq::firmware::HexRecordInfo info = nyq::firmware::CheckHexRecord(record.get(), size);
    if (info.check == nyq::firmware::HexRecordCheck::kValid) {
        if (size > nyq::firmware::kMaxHexRecordLength || size < nyq::firmware::kHexRecordFrameCharacters ||
            record[0] != ':' || size % 2 == 0) {
            std::abort();
        }
    } else if (info.marker != nyq::firmware::MarkerPart::kNone) {
        std::abort();  // only a valid record can count as a marker record
    }
    return 0;
}
