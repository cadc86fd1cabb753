// SPDX-License-Identifier: MIT
// Files that the tools write (a configuration word, a received firmware image, a frame log): only a
// regular file, or a name with nothing there yet in a folder that exists. Nothing else is opened at
// all, and the open itself never blocks, so that a FIFO without a reader or a device cannot hang a tool
// or be acted on. The checks come before the work whose result the file takes, so that nothing is
// done (no reader is talked to) for a file that cannot be written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace nyq::tool {

// "" when a tool could write `path`; else a phrase that follows the path: "is a FIFO, not a regular
// file", "is in /no/such/dir, which does not exist", "cannot be written: Permission denied". Opens and
// makes nothing.
std::string OutputPathProblem(const std::string& path);

// Makes `path` hold exactly `size` bytes from `data`. False with the phrase in `problem` otherwise.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* problem);

// `path` opened to append to (made when missing), or null with the phrase in `problem`.
std::FILE* OpenFileToAppend(const std::string& path, std::string* problem);

}  // namespace nyq::tool
