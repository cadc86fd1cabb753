// SPDX-License-Identifier: MIT
// The reason a firmware file is refused, in words, with the record, line or offset that failed: what
// `nyqctl firmware --check` prints, and `nyqctl firmware` when the library refuses a file.
#pragma once

#include <string>

#include "firmware/firmware_file_check.h"

namespace nyq::firmware {

// One sentence without a final stop; for a file that passed, what it holds.
std::string DescribeFirmwareCheck(const FirmwareFileCheck& check);

}  // namespace nyq::firmware
