// SPDX-License-Identifier: MIT
#include "firmware/bin_download.h"

#include <cstdint>

#include "firmware/binary_image.h"
#include "firmware/binary_image_file.h"
#include "firmware/firmware_build_settings.h"
#include "firmware/firmware_download.h"
#include "firmware/firmware_file_check.h"

namespace nyq::firmware {
namespace {

// The records of a tested image in memory.
class BinaryImageSource final : public RecordSource {
  public:
    explicit BinaryImageSource(BinaryImageFile& image) : image(image) {}

    bool Rewind() override {
        position = 0;
        return true;
    }

    NextRecord Next(const uint8_t** record, size_t* length) override {
        if (position >= image.Size()) {
            return NextRecord::kEnd;
        }
        *record = image.Data() + position;
        *length = BinaryRecordLength(image.Data()[position], kImageMask);
        position += *length;
        return NextRecord::kRecord;
    }

    void Finish() override { image.Close(); }

  private:
    BinaryImageFile& image;
    size_t position = 0;
};

}  // namespace

bool DownloadBinaryImage(protocol::ReaderLink& link, const FirmwareRequest& request) {
    FirmwareDownload download(link, request);
    BinaryImageFile image;
    const FirmwareFileCheck check = CheckBinaryFirmware(request.filePath, image);
    if (!check.Passed()) {
        return download.Fail();
    }
    BinaryImageSource source(image);
    return download.Transfer(source, check.RecordCount());
}

}  // namespace nyq::firmware
