// SPDX-License-Identifier: MIT
// A reader that answers a firmware download with anything: the start command's reply, each record's
// acknowledgements (any bytes, any delay, silence, restarts without end). Whatever it does, the download
// ends; a success means that the last pass sent every record of the file, exactly as it stands; the
// progress only rises, or falls back to 15 for a restart; and every exit puts the port's timeouts and
// the watcher's flag back and frees the port lock. Both formats, a session of its own per input.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "firmware_images.h"
#include "fuzz_session.h"
#include "protocol/command_table.h"

namespace {

struct FirmwareFile {
    std::string path;
    std::vector<uint8_t> wire;  // the records as they go out, one pass
};

// A small valid file of each format, written once; a run leaves none behind.
struct FirmwareFiles {
    FirmwareFiles() {
        const std::string stem = "/tmp/nyq_download_answer_fuzz." + std::to_string(getpid());
        nyq::sim::HexFirmwareOptions hexOptions;
        hexOptions.dataRecords = 3;
        const std::string text = nyq::sim::MakeHexFirmware(hexOptions);
        const std::string records = nyq::sim::JoinedHexRecords(text);
        hex = {stem + ".hex", {records.begin(), records.end()}};
        nyq::sim::BinaryFirmwareOptions binOptions;
        binOptions.records = 3;
        binOptions.recordLength = 12;
        bin = {stem + ".bin", nyq::sim::MakeBinaryFirmware(binOptions)};
        if (!nyq::sim::WriteFirmwareFile(hex.path, text) ||
            !nyq::sim::WriteFirmwareFile(bin.path, bin.wire)) {
            std::abort();
        }
    }
    FirmwareFiles(const FirmwareFiles&) = delete;
    FirmwareFiles& operator=(const FirmwareFiles&) = delete;
    ~FirmwareFiles() {
        std::remove(hex.path.c_str());
        std::remove(bin.path.c_str());
    }
    FirmwareFile hex;
    FirmwareFile bin;
};

const FirmwareFile& File(bool binary) {
    static const FirmwareFiles files;
    return binary ? files.bin : files.hex;
}

void NYQ_CALLBACK RecordProgress(int percent, NYQParam param) {
    reinterpret_cast<std::vector<int>*>(param)->push_back(percent);  // NOLINT(performance-no-int-to-ptr)
}

bool EndsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& end) {
    return bytes.size() >= end.size() && std::equal(end.begin(), end.end(), bytes.end() - end.size());
}

bool SameTimeouts(const nyq::platform::CommTimeouts& a, const nyq::platform::CommTimeouts& b) {
    return a.readIntervalTimeout == b.readIntervalTimeout &&
           a.readTotalTimeoutMultiplier == b.readTotalTimeoutMultiplier &&
           a.readTotalTimeoutConstant == b.readTotalTimeoutConstant &&
           a.writeTotalTimeoutMultiplier == b.writeTotalTimeoutMultiplier &&
           a.writeTotalTimeoutConstant == b.writeTotalTimeoutConstant;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nyq::fuzz::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const bool binary = (flags & 0x01) != 0;
    const bool withCallback = (flags & 0x02) == 0;
    const FirmwareFile& file = File(binary);

    nyq::fuzz::ChunkedReader reader(input);
    nyq::fuzz::FuzzSession fuzz(&reader);
    fuzz.line->ClearHostBytes();
    const nyq::platform::CommTimeouts before = fuzz.line->Timeouts();
    const bool listeningBefore = fuzz.Session().IsListening();

    std::vector<int> reports;
    FirmwareRequest request{};
    request.filePath = file.path.c_str();
    request.fileFormat = binary ? NYQ_FIRMWARE_BIN : NYQ_FIRMWARE_HEX;
    request.progressCallback = withCallback ? &RecordProgress : nullptr;
    request.progressParam = reinterpret_cast<NYQParam>(&reports);
    const int result = NYQControl(fuzz.handle, nyq::protocol::kFirmwareDownloadCode,
                                  reinterpret_cast<unsigned char*>(&request), nullptr);

    if (result != 0 && result != 1) {
        std::abort();
    }
    if (result == 0 && fuzz.Session().GetError() == NYQ_OK) {
        std::abort();  // a failure always leaves a code
    }
    if (!SameTimeouts(fuzz.line->Timeouts(), before) || fuzz.Session().IsListening() != listeningBefore ||
        !fuzz.PortLockFree()) {
        std::abort();
    }
    for (size_t i = 0; i < reports.size(); ++i) {
        const bool rises = i == 0 || reports[i] >= reports[i - 1] || reports[i] == 15;
        if (reports[i] < 0 || reports[i] > 100 || !rises) {
            std::abort();
        }
    }
    if (result == 1) {
        if (!EndsWith(fuzz.line->HostBytes(), file.wire) || (withCallback && reports.back() != 100)) {
            std::abort();
        }
    } else if (withCallback && !reports.empty() && reports.back() == 100) {
        std::abort();  // a failure never reports completion
    }
    return 0;
}
