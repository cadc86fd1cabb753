// The groups of checks that the Windows test program runs against the loaded DLL.
#pragma once

#include "check_harness.h"
#include "library_exports.h"

namespace nyq::wintest {

// Checks that need no port: calling convention, version, LRC, null handles, refused opens.
void CheckWithoutPort(const LibraryExports& nyq, CheckHarness& harness);

// Checks against a COM port whose far end answers each byte with that byte exclusive-or 20h and
// which has no modem lines (a pseudo-terminal under Wine).
void CheckWithPort(const LibraryExports& nyq, const char* portName, CheckHarness& harness);

}  // namespace nyq::wintest
