// SPDX-License-Identifier: MIT
// The library's reader commands through the DLL against the reader emulator on a COM port (served by
// `nyq-sim run`, tools/nyq-sim): fixed and variable answers of NYQControl, the configuration word,
// and a binary firmware download whose progress reaches the host's __cdecl callback.
#include <cstring>
#include <vector>

#include "export_checks.h"
#include "protocol/command_table.h"
#include "stopwatch.h"

namespace nyq::wintest {
namespace {

using protocol::kConfigWordSize;

// NYQControl codes that the command table names by their rows alone.
constexpr unsigned int kCodeInformation = 0;  // command 01h, 4 data bytes back
constexpr unsigned int kCodeStatus = 5;       // command 05h, a status back
constexpr unsigned int kCodeBlock = 12;       // command 60h, a data block both ways
// The check expects the library to refuse this code itself, with a return of 0 and
// NYQ_ERR_BAD_COMMAND as the last error.
constexpr unsigned int kCodeUnused = 25;

// Progress reports of a download, with the thread that received each.
struct ProgressLog {
    std::vector<int> percents;
    int onOtherThreads = 0;
    uint32_t hostThreadId = 0;
};

// At namespace scope because OnProgress gets only a percentage and one parameter.
// CheckFirmwareDownload resets it before each download.
ProgressLog progressLog;
// Handed over in the request and expected back unchanged with each report. A report carrying
// another value is not recorded, so losing the parameter makes the count check fail.
constexpr NYQParam kProgressValue = 0x70C;

// Runs inside the download call and only records; CheckFirmwareDownload judges the log once that
// call has returned.
void NYQ_CALLBACK OnProgress(int percent, NYQParam param) {
    if (param == kProgressValue) {
        progressLog.percents.push_back(percent);
    }
    // Outside the parameter test, so a report from a foreign thread counts even when its parameter
    // is wrong.
    if (platform::win32::GetCurrentThreadId() != progressLog.hostThreadId) {
        ++progressLog.onOtherThreads;
    }
}

void CheckCommands(const LibraryExports& nyq, NYQHandle reader, CheckHarness& harness) {
    unsigned char out[16] = {};
    harness.Check(nyq.control(reader, kCodeStatus, nullptr, out) == 1 && out[0] == 0x90 && out[1] == 0x00,
                  "NYQControl code 5 returns the reader's status 90h 00h");
    // Cleared so that bytes left by the previous answer cannot satisfy the next comparison.
    std::memset(out, 0, sizeof out);
    harness.Check(nyq.control(reader, kCodeInformation, nullptr, out) == 1 && out[0] == 0x01 &&
                      out[1] == 0x02 && out[2] == 0x03 && out[3] == 0x04,
                  "NYQControl code 0 returns the 4 data bytes of its 8-byte answer");
    // Two length bytes, high byte first, then the data: 00h 03h announces the three bytes 'a',
    // 'b', 'c'. The answer must have the same layout, so all five bytes are compared.
    const unsigned char block[] = {0x00, 0x03, 'a', 'b', 'c'};
    std::memset(out, 0, sizeof out);
    harness.Check(nyq.control(reader, kCodeBlock, const_cast<unsigned char*>(block), out) == 1 &&
                      std::memcmp(out, block, sizeof block) == 0,
                  "NYQControl code 12 sends a data block and returns the answer's length and data");
    harness.Check(nyq.control(reader, kCodeUnused, nullptr, out) == 0 &&
                      nyq.getLastError(reader) == NYQ_ERR_BAD_COMMAND,
                  "NYQControl code 25 is refused with error 3");
    // The refusal above was provoked on purpose. Its error has to be cleared here, or the final
    // check in CheckWithReader that no error was recorded would fail.
    nyq.setLastError(reader, NYQ_OK);

    const Stopwatch reset;
    const int resetResult = nyq.control(reader, protocol::kResetCode, nullptr, nullptr);
    const uint64_t resetMs = reset.ElapsedMs();
    // Only a lower bound is tested: a slow machine may take longer, but a result under 1450 ms
    // means that the wait was skipped.
    harness.Check(resetResult == 1 && resetMs >= kResetMinimumMs,
                  "NYQControl code 27 resets the reader and waits for it (%llu ms)",
                  static_cast<unsigned long long>(resetMs));
}

void CheckConfigurationWord(const LibraryExports& nyq, NYQHandle reader, CheckHarness& harness) {
    unsigned char word[kConfigWordSize];
    for (size_t i = 0; i < kConfigWordSize; ++i) {
        // Gives 1, 4, 7 and so on, wrapping at 256: index 84 gives 253 and index 85 gives 0. As 3
        // and 256 share no factor, the 128 values all differ, so a shifted or swapped byte shows
        // up in the comparison.
        word[i] = static_cast<unsigned char>(i * 3 + 1);
    }
    harness.Check(nyq.setConfigureWord(reader, word) == 1,
                  "NYQSetconfigureWordRS232 writes the 128-byte word");
    unsigned char readBack[kConfigWordSize] = {};
    harness.Check(
        nyq.getConfigureWord(reader, readBack) == 1 && std::memcmp(word, readBack, sizeof word) == 0,
        "NYQGetconfigureWordRS232 reads back what was written");
}

void CheckFirmwareDownload(const LibraryExports& nyq, NYQHandle reader, const char* firmwarePath,
                           CheckHarness& harness) {
    // The log must be emptied and the calling thread noted before the download starts, since
    // reports arrive during the call.
    progressLog = ProgressLog{};
    progressLog.hostThreadId = platform::win32::GetCurrentThreadId();
    FirmwareRequest request{};
    request.filePath = firmwarePath;
    request.fileFormat = NYQ_FIRMWARE_BIN;
    request.progressCallback = &OnProgress;
    request.progressParam = kProgressValue;
    // The data argument is declared as a byte pointer, so the request structure travels through a
    // cast. It lives on this stack frame and stays valid for the whole call.
    harness.Check(nyq.control(reader, protocol::kFirmwareDownloadCode,
                              reinterpret_cast<unsigned char*>(&request), nullptr) == 1,
                  "NYQControl code 17 downloads the binary image %s", firmwarePath);
    const std::vector<int>& percents = progressLog.percents;
    // Stays true for an empty log; the size test below is what catches a download without reports.
    bool inRange = true;
    for (const int percent : percents) {
        inRange = inRange && percent >= 0 && percent <= 100;
    }
    // The size is tested first, which keeps back() from being called on an empty vector.
    harness.Check(percents.size() >= 2 && percents.back() == 100 && inRange,
                  "the progress callback receives %d reports from 0 to 100 %%, the last 100 %%",
                  static_cast<int>(percents.size()));
    harness.Check(progressLog.onOtherThreads == 0, "every progress report arrives on the calling thread");
    unsigned char out[2] = {};
    // Shows that the reader has left download mode; only the return value counts here, not the
    // status bytes.
    harness.Check(nyq.control(reader, kCodeStatus, nullptr, out) == 1,
                  "the reader answers commands again after it");
}

}  // namespace

// Needs both readerPortName and firmwarePath, which ParseTestOptions accepts only together. The
// checks share one handle and run in order, so an error left by one of them surfaces in the
// last-error check at the end.
void CheckWithReader(const LibraryExports& nyq, const TestOptions& options, CheckHarness& harness) {
    NYQHandle reader = nyq.open(options.readerPortName, 115200, NYQ_PARITY_NONE, 0);
    if (!harness.Check(reader != nullptr, "NYQOpen(\"%s\", 115200, 0, 0) opens the reader's port",
                       options.readerPortName)) {
        return;
    }
    if (!options.ctsOn) {
        nyq.resetCts(reader, 0);
    }
    CheckCommands(nyq, reader, harness);
    CheckConfigurationWord(nyq, reader, harness);
    CheckFirmwareDownload(nyq, reader, options.firmwarePath, harness);
    // Asked before the close, while the handle is still valid.
    harness.Check(nyq.getLastError(reader) == NYQ_OK, "no exchange with the reader recorded an error");
    harness.Check(nyq.close(reader) == 1, "NYQClose of the reader's port returns 1");
}

}  // namespace nyq::wintest
