// CNYQ::DownloadHexFirmware: an Intel HEX firmware file, read once into memory, tested whole, and then
// sent record by record from that same copy as the text it holds.
#include <cstdint>

#include "firmware/firmware_download.h"
#include "firmware/firmware_file_check.h"
#include "firmware/hex_token_reader.h"
#include "session/nyq_session.h"

namespace nyq {
namespace {

// The tested records for the transfer pass, taken from the copy that the test pass read: a file that
// changes on disk meanwhile changes nothing that is sent.
class HexFileSource final : public firmware::RecordSource {
  public:
    explicit HexFileSource(firmware::HexTokenReader& reader) : reader(reader) {}

    bool Rewind() override { return reader.Rewind(); }

    firmware::NextRecord Next(const uint8_t** record, size_t* length) override {
        const firmware::TokenResult token = reader.Next();
        if (token == firmware::TokenResult::kEnd) {
            return firmware::NextRecord::kEnd;
        }
        if (token != firmware::TokenResult::kToken) {
            return firmware::NextRecord::kError;
        }
        *record = reinterpret_cast<const uint8_t*>(reader.Token());
        *length = reader.TokenLength();
        return firmware::NextRecord::kRecord;
    }

    void Finish() override { reader.Close(); }

  private:
    firmware::HexTokenReader& reader;
};

}  // namespace

bool CNYQ::DownloadHexFirmware(const FirmwareRequest* request) {
    if (request == nullptr) {
        SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    if (request->fileFormat == NYQ_FIRMWARE_BIN) {
        return DownloadBinFirmware(request);
    }
    firmware::FirmwareDownload download(*this, comSession, portLock.get(), listening, *request);
    firmware::HexTokenReader reader;
    const firmware::FirmwareFileCheck check = firmware::CheckHexFirmware(request->filePath, reader);
    if (!check.Passed()) {
        return download.Fail();
    }
    HexFileSource source(reader);
    return download.Transfer(source, check.RecordCount());
}

}  // namespace nyq
