// SPDX-License-Identifier: MIT
// Any file handed to a firmware download, as HEX or as a binary image, through NYQControl code 17 to a
// reader that takes every record: the whole file check decides (marker count, end record, lengths,
// checksums, the image's records), and the download agrees with it. A file that passes is sent record
// for record exactly as it stands; one that fails sends nothing, makes no report, and has a reason in
// words. A session of its own per input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "firmware/firmware_file_check.h"
#include "firmware/firmware_refusal_text.h"
#include "firmware_images.h"
#include "firmware_receiver.h"
#include "fuzz_session.h"
#include "protocol/command_table.h"
#include "reader_emulator.h"

namespace {

// One file for the whole run, rewritten for each input and removed at the end.
struct FuzzFile {
    FuzzFile() : path("/tmp/nyq_firmware_file_fuzz." + std::to_string(getpid())) {}
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;
    ~FuzzFile() { std::remove(path.c_str()); }
    const std::string path;
};

void NYQ_CALLBACK RecordProgress(int percent, NYQParam param) {
    reinterpret_cast<std::vector<int>*>(param)->push_back(percent);  // NOLINT(performance-no-int-to-ptr)
}

// The start command, then the file's records as they must go out: HEX records without what separates
// them, an image as it is.
std::vector<uint8_t> ExpectedWire(const std::vector<uint8_t>& contents, bool binary) {
    std::vector<uint8_t> wire = {0x02, 0x09, 0x00, 0x00, 0x0B};
    if (binary) {
        wire.insert(wire.end(), contents.begin(), contents.end());
        return wire;
    }
    const std::string records = nyq::sim::JoinedHexRecords(std::string(contents.begin(), contents.end()));
    wire.insert(wire.end(), records.begin(), records.end());
    return wire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file;
    if (size < 1) {
        return 0;
    }
    const bool binary = (data[0] & 0x01) != 0;
    const std::vector<uint8_t> contents(data + 1, data + size);
    if (!nyq::sim::WriteFirmwareFile(file.path, contents)) {
        return 0;
    }
    const int format = binary ? NYQ_FIRMWARE_BIN : NYQ_FIRMWARE_HEX;
    const nyq::firmware::FirmwareFileCheck check =
        nyq::firmware::CheckFirmwareFile(file.path.c_str(), format);
    if (nyq::firmware::DescribeFirmwareCheck(check).empty()) {
        std::abort();
    }

    nyq::fuzz::FuzzSession fuzz(nullptr);
    nyq::sim::ReaderEmulator emulator(*fuzz.line);
    emulator.Attach();
    nyq::sim::FirmwareReceiver receiver(binary ? nyq::sim::FirmwareFormat::kBinary
                                               : nyq::sim::FirmwareFormat::kHex);
    emulator.SetDownloadMode(&receiver);
    fuzz.line->ClearHostBytes();

    std::vector<int> reports;
    FirmwareRequest request{};
    request.filePath = file.path.c_str();
    request.fileFormat = format;
    request.progressCallback = &RecordProgress;
    request.progressParam = reinterpret_cast<NYQParam>(&reports);
    const int result = NYQControl(fuzz.handle, nyq::protocol::kFirmwareDownloadCode,
                                  reinterpret_cast<unsigned char*>(&request), nullptr);
    emulator.SetDownloadMode(nullptr);

    if (check.Passed()) {
        if (result != 1 || fuzz.line->HostBytes() != ExpectedWire(contents, binary) ||
            receiver.RecordsReceived() != check.RecordCount()) {
            std::abort();
        }
    } else if (result != 0 || !reports.empty() || !fuzz.line->HostBytes().empty() ||
               NYQGetLastError(fuzz.handle) != NYQ_ERR_GENERAL) {
        std::abort();
    }
    return 0;
}
