// SPDX-License-Identifier: MIT
// The groups of checks that the Windows test program runs against the loaded DLL.
#pragma once

#include "check_harness.h"
#include "library_exports.h"
#include "test_options.h"

namespace nyq::wintest {

// Checks that need no port: calling convention, version, LRC, null handles, refused opens.
void CheckWithoutPort(platform::win32::HINSTANCE module, const LibraryExports& nyq,
                      const TestOptions& options, CheckHarness& harness);

// Checks against the COM port `options.portName`, whose far end answers each byte with that byte
// exclusive-or 20h, and whose CTS line is on or off as `options.ctsOn` says.
void CheckWithPort(const LibraryExports& nyq, const TestOptions& options, CheckHarness& harness);

// The library's commands against the reader emulator on `options.readerPortName`, with the firmware
// image `options.firmwarePath`.
void CheckWithReader(const LibraryExports& nyq, const TestOptions& options, CheckHarness& harness);

// Loads the DLL `options.dllPath` anew, closes a session on `options.portName` while its readiness
// callback runs and frees the DLL before that callback returns: the process must go on.
void CheckUnloadBesideCallback(const TestOptions& options, CheckHarness& harness);

// Checks of the card-event watcher on an open session of that port, ready by CTS (`ctsOn`) or by the
// override; leaves a callback registered.
void CheckCardEvents(const LibraryExports& nyq, NYQHandle reader, bool ctsOn, CheckHarness& harness);

}  // namespace nyq::wintest
