// SPDX-License-Identifier: MIT
// What the library's own test of a firmware file says of it, without a reader: what `firmware --check`
// prints, and what `firmware` and `ps2 firmware` add when the library refuses a download, since the
// exports themselves say no more than NYQ_ERR_GENERAL (or, over PS/2, nothing).
#pragma once

#include <cstddef>
#include <string>

#include "json_record.h"

namespace nyq::tool {

struct FirmwareVerdict {
    bool passed = false;
    // The file itself could not be read (missing, access denied, no regular file, a failed read), as
    // opposed to a file that was read and refused.
    bool unreadable = false;
    // Refused as a file, before any record was looked at: unreadable, no regular file, too large or
    // (as an image) too small.
    bool fileRefused = false;
    size_t records = 0;  // the records a download sends, for a file that passed
    std::string reason;  // one sentence: what the file holds, or why it is refused

    // "format", "valid", "records" (for a file that passed) and "reason", for a JSON result.
    JsonRecord Fields(int fileFormat) const;
};

// The test that a download with this `fileFormat` (NYQ_FIRMWARE_HEX or NYQ_FIRMWARE_BIN) makes.
FirmwareVerdict TestFirmwareFile(const std::string& path, int fileFormat);

class ToolContext;

// How much of the test a download makes before it sends: the RS232 downloads test the whole file, the
// PS/2 download only the file as such (it sends the records as they stand).
enum class FirmwareTest { kWhole, kAsAFile };

// Before a download's port or channel opens: kExitOk for a file that the download's test passes;
// otherwise, after reporting why, kExitFileError for a file that cannot be read and kExitFailed for
// one that was read and refused (the statuses of `firmware --check`).
int RefuseUnusableFirmware(ToolContext& context, const std::string& path, int fileFormat,
                           FirmwareTest test = FirmwareTest::kWhole);

// "hex" or "bin", as the results name a file format.
const char* FirmwareFormatName(int fileFormat);

}  // namespace nyq::tool
