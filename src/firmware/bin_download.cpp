// CNYQ::DownloadBinFirmware: a binary firmware image, read whole into memory, tested, and sent record by
// record exactly as stored.
#include <cstdint>

#include "firmware/binary_image.h"
#include "firmware/binary_image_file.h"
#include "firmware/firmware_build_settings.h"
#include "firmware/firmware_download.h"
#include "firmware/firmware_file_check.h"
#include "session/nyq_session.h"

namespace nyq {
namespace {

// The records of a tested image in memory.
class BinaryImageSource final : public firmware::RecordSource {
  public:
    explicit BinaryImageSource(firmware::BinaryImageFile& image) : image(image) {}

    bool Rewind() override {
        position = 0;
        return true;
    }

    firmware::NextRecord Next(const uint8_t** record, size_t* length) override {
        if (position >= image.Size()) {
            return firmware::NextRecord::kEnd;
        }
        *record = image.Data() + position;
        *length = firmware::BinaryRecordLength(image.Data()[position], firmware::kImageMask);
        position += *length;
        return firmware::NextRecord::kRecord;
    }

    void Finish() override { image.Close(); }

  private:
    firmware::BinaryImageFile& image;
    size_t position = 0;
};

}  // namespace

bool CNYQ::DownloadBinFirmware(const FirmwareRequest* request) {
    if (request == nullptr) {
        SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    firmware::FirmwareDownload download(*this, comSession, portLock.get(), listening, *request);
    firmware::BinaryImageFile image;
    const firmware::FirmwareFileCheck check = firmware::CheckBinaryFirmware(request->filePath, image);
    if (!check.Passed()) {
        return download.Fail();
    }
    BinaryImageSource source(image);
    return download.Transfer(source, check.RecordCount());
}

}  // namespace nyq
