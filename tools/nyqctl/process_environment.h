// SPDX-License-Identifier: MIT
// What nyqctl needs to know of the process it runs in, from the system it was built for.
#pragma once

#include <string>

namespace nyq::tool {

// True when standard error goes to a terminal (not to a file or a pipe), so that a progress bar may
// rewrite its line.
bool StandardErrorIsTerminal();

// Text in the system's narrow encoding (file names as the command line gave them, messages) in UTF-8:
// on Windows from the ANSI code page, elsewhere as it stands (file names there are bytes, mostly UTF-8).
std::string SystemTextAsUtf8(const std::string& text);

// A number that no other running process of this system has, for names of temporary files.
unsigned long ProcessNumber();

}  // namespace nyq::tool
