// SPDX-License-Identifier: MIT
// The download of an Intel HEX firmware file: read once into memory, tested whole, and then sent record
// by record from that same copy as the text it holds.
#pragma once

#include "NYQLib.h"
#include "session/download_port.h"

namespace nyq::firmware {

// The download behind CNYQ::DownloadHexFirmware, on the session's port. True when every record was
// sent and acknowledged; otherwise the session's code says why.
bool DownloadHexFile(DownloadPort& port, const FirmwareRequest& request);

}  // namespace nyq::firmware
