// SPDX-License-Identifier: MIT
#include "firmware_verdict.h"

#include "NYQLib.h"
#include "commands.h"
#include "firmware/firmware_file_check.h"
#include "firmware/firmware_refusal_text.h"
#include "json_record.h"

namespace nyq::tool {

FirmwareVerdict TestFirmwareFile(const std::string& path, int fileFormat) {
    const firmware::FirmwareFileCheck check = firmware::CheckFirmwareFile(path.c_str(), fileFormat);
    FirmwareVerdict verdict;
    verdict.passed = check.Passed();
    verdict.unreadable = check.fault == firmware::FirmwareFault::kNotFound ||
                         check.fault == firmware::FirmwareFault::kCannotOpen ||
                         check.fault == firmware::FirmwareFault::kNotRegularFile ||
                         check.fault == firmware::FirmwareFault::kReadFailed;
    verdict.fileRefused = verdict.unreadable || check.fault == firmware::FirmwareFault::kNotRegularFile ||
                          check.fault == firmware::FirmwareFault::kTooLarge ||
                          check.fault == firmware::FirmwareFault::kNoMemory ||
                          check.fault == firmware::FirmwareFault::kImageTooSmall;
    verdict.records = verdict.passed ? check.RecordCount() : 0;
    verdict.reason = firmware::DescribeFirmwareCheck(check);
    return verdict;
}

JsonRecord FirmwareVerdict::Fields(int fileFormat) const {
    JsonRecord fields;
    fields.Set("format", FirmwareFormatName(fileFormat)).Set("valid", passed);
    if (passed) {
        fields.Set("records", records);
    }
    fields.Set("reason", reason);
    return fields;
}

int RefuseUnusableFirmware(ToolContext& context, const std::string& path, int fileFormat, FirmwareTest test) {
    const FirmwareVerdict verdict = TestFirmwareFile(path, fileFormat);
    if (verdict.passed || (test == FirmwareTest::kAsAFile && !verdict.fileRefused)) {
        return kExitOk;
    }
    const int status = verdict.unreadable ? kExitFileError : kExitFailed;
    JsonRecord details;
    details.Set("file", path).Merge(verdict.Fields(fileFormat));
    return context.ReportProblem(status, path + " refused: " + verdict.reason, details);
}

const char* FirmwareFormatName(int fileFormat) {
    return fileFormat == NYQ_FIRMWARE_BIN ? "bin" : "hex";
}

}  // namespace nyq::tool
