// SPDX-License-Identifier: MIT
// CNYQ::DownloadHexFirmware and CNYQ::DownloadBinFirmware: the session hands a firmware download its
// port (session/download_port.h) for the length of the call; the files and the transfer are the
// firmware downloads' own (src/firmware/).
#include "firmware/bin_download.h"
#include "firmware/hex_download.h"
#include "session/download_port.h"
#include "session/nyq_session.h"

namespace nyq {

bool CNYQ::DownloadHexFirmware(const FirmwareRequest* request) {
    if (request == nullptr) {
        SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    if (request->fileFormat == NYQ_FIRMWARE_BIN) {
        return DownloadBinFirmware(request);
    }
    DownloadPort port(*this);
    return firmware::DownloadHexFile(port, *request);
}

bool CNYQ::DownloadBinFirmware(const FirmwareRequest* request) {
    if (request == nullptr) {
        SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    DownloadPort port(*this);
    return firmware::DownloadBinaryImage(port, *request);
}

}  // namespace nyq
