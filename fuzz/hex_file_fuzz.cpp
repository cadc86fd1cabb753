// SPDX-License-Identifier: MIT
// Whatever a file holds, the token reader stores no more than a record buffer's worth and always
// comes to an end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/hex_token_reader.h"
#include "firmware_images.h"

namespace {

void RemoveFuzzFile();

const std::string& FuzzFilePath() {
    static const std::string path = "/tmp/nyq_hex_file_fuzz." + std::to_string(getpid()) + ".hex";
    // A run leaves no file behind; registered once the path exists, so it runs before the path goes.
    static const int removal = std::atexit(RemoveFuzzFile);
    static_cast<void>(removal);
    return path;
}

void RemoveFuzzFile() {
    std::remove(FuzzFilePath().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!nyq::sim::WriteFirmwareFile(FuzzFilePath(), std::vector<uint8_t>(data, data + size))) {
        return 0;
    }
    nyq::firmware::HexTokenReader reader;
    if (!reader.Open(FuzzFilePath().c_str())) {
        std::abort();
    }
    // Each token takes at least one byte of the file, so more tokens than bytes means no progress.
    for (size_t tokens = 0; tokens <= size + 1; ++tokens) {
        const nyq::firmware::TokenResult result = reader.Next();
        if (result == nyq::firmware::TokenResult::kEnd || result == nyq::firmware::TokenResult::kReadError) {
            return 0;
        }
        if (result == nyq::firmware::TokenResult::kToken &&
            (reader.TokenLength() == 0 || reader.TokenLength() > nyq::firmware::kMaxHexRecordLength)) {
            std::abort();
        }
    }
    std::abort();
}
