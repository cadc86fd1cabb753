// SPDX-License-Identifier: MIT
// What nyqctl needs to know of the process it runs in, from the system it was built for.
#pragma once

namespace nyq::tool {

// True when standard error goes to a terminal (not to a file or a pipe), so that a progress bar may
// rewrite its line.
bool StandardErrorIsTerminal();

// A number that no other running process of this system has, for names of temporary files.
unsigned long ProcessNumber();

}  // namespace nyq::tool
