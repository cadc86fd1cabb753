// SPDX-License-Identifier: MIT
// The exit statuses of the NYQLib tools. Every tool uses the same table, so that a script or a test rig
// reads a status the same way whichever tool it ran.
#pragma once

namespace nyq::tool {

constexpr int kExitOk = 0;         // done
constexpr int kExitFailed = 1;     // the reader or the library reported a failure
constexpr int kExitUsage = 2;      // the command line, or an input given on it, is not usable
constexpr int kExitNoPort = 3;     // the port or the PS/2 channel could not be opened (the reason is printed)
constexpr int kExitFileError = 4;  // a file could not be read or written

// The status for what CLI11's App::exit returned on a parse error: 0 after --help or --version, a usage
// error for everything else (whatever number CLI11 gives it).
constexpr int StatusAfterParseError(int cliExitCode) {
    return cliExitCode == 0 ? kExitOk : kExitUsage;
}

// The table as the tools' --help shows it.
constexpr const char* kExitStatusHelp =
    "Exit status: 0 done; 1 the reader or the library reported a failure; 2 usage error (the command\n"
    "line or an input given on it); 3 the port could not be opened (or the PS/2 channel);\n"
    "4 a file could not be read or written.";

}  // namespace nyq::tool
