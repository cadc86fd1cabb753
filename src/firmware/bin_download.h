// SPDX-License-Identifier: MIT
// The download of a binary firmware image: read whole into memory, tested, and sent record by record
// exactly as stored.
#pragma once

#include "NYQLib.h"
#include "protocol/reader_link.h"

namespace nyq::firmware {

// The download behind CNYQ::DownloadBinFirmware, on the session's reader link. True when every record was
// sent and acknowledged; otherwise the session's code says why.
bool DownloadBinaryImage(protocol::ReaderLink& link, const FirmwareRequest& request);

}  // namespace nyq::firmware
