// SPDX-License-Identifier: MIT
#include "firmware/hex_download.h"

#include <cstdint>

#include "firmware/firmware_download.h"
#include "firmware/firmware_file_check.h"
#include "firmware/hex_token_reader.h"

namespace nyq::firmware {
namespace {

// The tested records for the transfer pass, taken from the copy that the test pass read: a file that
// changes on disk meanwhile changes nothing that is sent.
class HexFileSource final : public RecordSource {
  public:
    explicit HexFileSource(HexTokenReader& reader) : reader(reader) {}

    bool Rewind() override { return reader.Rewind(); }

    NextRecord Next(const uint8_t** record, size_t* length) override {
        const TokenResult token = reader.Next();
        if (token == TokenResult::kEnd) {
            return NextRecord::kEnd;
        }
        if (token != TokenResult::kToken) {
            return NextRecord::kError;
        }
        *record = reinterpret_cast<const uint8_t*>(reader.Token());
        *length = reader.TokenLength();
        return NextRecord::kRecord;
    }

    void Finish() override { reader.Close(); }

  private:
    HexTokenReader& reader;
};

}  // namespace

bool DownloadHexFile(protocol::ReaderLink& link, const FirmwareRequest& request) {
    FirmwareDownload download(link, request);
    HexTokenReader reader;
    const FirmwareFileCheck check = CheckHexFirmware(request.filePath, reader);
    if (!check.Passed()) {
        return download.Fail();
    }
    HexFileSource source(reader);
    return download.Transfer(source, check.RecordCount());
}

}  // namespace nyq::firmware
