// CNYQ::DownloadHexFirmware: an Intel HEX firmware file, tested whole and then sent record by record as
// the text it holds. Only the current record is ever in memory.
#include <cstdint>

#include "firmware/firmware_download.h"
#include "firmware/hex_file_check.h"
#include "firmware/hex_record.h"
#include "firmware/hex_token_reader.h"
#include "session/nyq_session.h"

namespace nyq {
namespace {

// The file's records for the transfer pass, tested again as they go out: the file may have changed
// since the test pass, and nothing malformed is to reach the reader.
class HexFileSource final : public firmware::RecordSource {
  public:
    explicit HexFileSource(firmware::HexTokenReader& reader) : reader(reader) {}

    bool Rewind() override { return reader.Rewind(); }

    firmware::NextRecord Next(const uint8_t** record, size_t* length) override {
        const firmware::TokenResult token = reader.Next();
        if (token == firmware::TokenResult::kEnd) {
            return firmware::NextRecord::kEnd;
        }
        if (token != firmware::TokenResult::kToken ||
            firmware::CheckHexRecord(reader.Token(), reader.TokenLength()).check !=
                firmware::HexRecordCheck::kValid) {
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
    if (!reader.Open(request->filePath)) {
        return download.Fail();
    }
    const firmware::HexFileInfo file = firmware::CheckHexFile(reader);
    if (file.check != firmware::HexFileCheck::kValid || !reader.Rewind()) {
        return download.Fail();
    }
    HexFileSource source(reader);
    return download.Transfer(source, file.recordCount);
}

}  // namespace nyq
