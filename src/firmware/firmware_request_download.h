// SPDX-License-Identifier: MIT
// The firmware download of NYQControl code 17: the host's request chooses between the Intel HEX download
// and the binary image download by its file format. Runs on the calling thread, under the command lock
// that the caller holds (protocol::WithCommandLock).
#pragma once

#include "NYQLib.h"
#include "protocol/reader_link.h"

namespace nyq::firmware {

// True when every record was sent and acknowledged; otherwise the session's code says why. A null
// request is refused with NYQ_ERR_BAD_PARAM, before anything is sent.
bool DownloadFirmware(protocol::ReaderLink& link, const FirmwareRequest* request);

}  // namespace nyq::firmware
