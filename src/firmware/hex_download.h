// SPDX-License-Identifier: MIT
// The download of an Intel HEX firmware file: read once into memory, tested whole, and then sent record
// by record from that same copy as the text it holds.
#pragma once

#include "NYQLib.h"
#include "protocol/reader_link.h"

namespace nyq::firmware {

// The download behind CNYQ::DownloadHexFirmware, on the session's reader link. True when every record was
// sent and acknowledged; otherwise the session's code says why.
bool DownloadHexFile(protocol::ReaderLink& link, const FirmwareRequest& request);

}  // namespace nyq::firmware
