// SPDX-License-Identifier: MIT
// The progress bar of a firmware download, fed by the library's progress reports: the same for the
// RS232 and the PS/2 download.
#pragma once

#include <string>

#include "NYQLib.h"

namespace nyq::tool {

// Draws the bar on standard error: on a terminal one line that each report rewrites, elsewhere (a log)
// a line for every tenth of the way.
class ProgressBar {
  public:
    ProgressBar();

    // The download's ProgressCallback; the host's value is the bar's address.
    static void NYQ_CALLBACK OnReport(int percent, NYQParam param);
    NYQParam Param() { return reinterpret_cast<NYQParam>(this); }

    void Draw(int percent);
    // Whether the download made any report: one that made none was refused before it began.
    bool AnyReport() const { return shown >= 0; }
    // Ends the bar's line so that what follows starts on a line of its own.
    void Finish() const;

  private:
    static std::string Bar(int percent);

    bool terminal;
    int shown = -1;
    bool drawn = false;
};

}  // namespace nyq::tool
