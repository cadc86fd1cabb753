// SPDX-License-Identifier: MIT
#include "firmware/firmware_request_download.h"

#include "firmware/bin_download.h"
#include "firmware/hex_download.h"

namespace nyq::firmware {

bool DownloadFirmware(protocol::ReaderLink& link, const FirmwareRequest* request) {
    if (request == nullptr) {
        link.SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    if (request->fileFormat == NYQ_FIRMWARE_BIN) {
        return DownloadBinaryImage(link, *request);
    }
    return DownloadHexFile(link, *request);
}

}  // namespace nyq::firmware
