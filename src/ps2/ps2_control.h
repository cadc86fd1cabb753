// SPDX-License-Identifier: MIT
// The four commands of NYQControlPS2 on an open channel.
#pragma once

#include <cstdint>

#include "ps2/nyq_ps2.h"

namespace nyq::ps2 {

// Runs `command` (0 to 3) with its input and output; true on success. A command number out of range
// or a missing pointer that the command needs is refused before anything is sent.
bool ControlPS2(CNYQPS2& channel, unsigned int command, uint8_t* input, uint8_t* output);

// Command 3: the E4h message has gone out; sends the binary image file of `request` record by record.
bool DownloadFirmwarePS2(CNYQPS2& channel, const FirmwareRequest& request);

}  // namespace nyq::ps2
