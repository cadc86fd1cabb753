// SPDX-License-Identifier: MIT
// NYQControlPS2 command 3: a binary image file, read whole, sent record by record as stored, each
// acknowledged by the reader with "1" (taken) or "0" (send it again).
#include <cstdint>

#include "firmware/binary_image.h"
#include "firmware/binary_image_file.h"
#include "firmware/firmware_build_settings.h"
#include "firmware/firmware_download.h"
#include "ps2/ps2_control.h"
#include "ps2/ps2_download_progress.h"
#include "ps2/ps2_protocol.h"

namespace nyq::ps2 {
namespace {

// Reports the reading steps of the image as they happen.
class LoadReports final : public firmware::ImageLoadObserver {
  public:
    explicit LoadReports(const Ps2Progress& progress) : progress(progress) {}
    void SizeKnown() override { progress.Report(kProgressSizeKnown); }
    void BufferReady() override { progress.Report(kProgressFileOpen); }

  private:
    const Ps2Progress& progress;
};

// A reader that refuses one record for ever would hold the host's call for ever; the download gives
// up on a record after as many resends as the RS232 download allows restarts.
constexpr int kMaxResendsOfRecord = firmware::kMaxRestarts;

// Sends one record until the reader takes it; false when a send fails, the answer does not come or
// is neither "1" nor "0", or the reader keeps refusing it.
bool SendRecord(CNYQPS2& channel, const uint8_t* record, size_t length) {
    const auto count = static_cast<int32_t>(length);
    for (int resends = 0; resends <= kMaxResendsOfRecord; ++resends) {
        if (channel.SendBytes(record, count) != count) {
            return false;
        }
        uint8_t answer = 0;
        if (channel.ReadDigits(&answer, 1) != 1) {
            return false;
        }
        if (answer == kAnswerYes) {
            return true;
        }
        if (answer != kAnswerNo) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool DownloadFirmwarePS2(CNYQPS2& channel, const FirmwareRequest& request) {
    const Ps2Progress progress(request.progressCallback, request.progressParam);
    progress.Report(kProgressStarting);
    firmware::BinaryImageFile image;
    LoadReports loadReports(progress);
    if (!image.Load(request.filePath, firmware::kMinBinaryImageSize, &loadReports)) {
        return false;
    }
    progress.Report(kProgressImageRead);
    uint8_t ready = 0;
    if (channel.ReadDigits(&ready, 1) != 1 || ready != kAnswerYes) {
        return false;
    }
    progress.Report(kProgressReaderReady);

    const uint8_t* data = image.Data();
    const size_t size = image.Size();
    size_t position = 0;
    while (position < size) {
        const size_t length = firmware::BinaryRecordLength(data[position], firmware::kImageMask);
        // A record of length 0 would never move the download on, and one that runs past the end has
        // bytes that are not the image's: the image is broken, and nothing of such a record is sent.
        if (length == 0 || length > size - position) {
            return false;
        }
        if (!SendRecord(channel, data + position, length)) {
            return false;
        }
        position += length;
        progress.Report(RecordProgress(position, size));
    }
    progress.Report(kProgressRecordsDone);
    image.Close();
    progress.Report(kProgressFinished);
    return true;
}

}  // namespace nyq::ps2
