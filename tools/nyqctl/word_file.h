// SPDX-License-Identifier: MIT
// The reader's 128-byte configuration word in a binary file, as `config` and `ps2 config` read and
// write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nyq::tool {

class ToolContext;

using Word = std::vector<uint8_t>;

// The word 16 bytes a line, as the human output shows it.
std::string WordText(const Word& word);
// Before the reader is asked for a word: kExitOk when `path` can take it, or kExitFileError after
// reporting why not (a FIFO, a device, a folder that does not exist).
int CheckWordOutput(ToolContext& context, const std::string& path);
// Writes the word to `path`: kExitOk, or kExitFileError after reporting why.
int SaveWordFile(ToolContext& context, const std::string& path, const Word& word);
// Saves a word that was read in `ms` to `path` and reports it as the command's result, its human text
// opening with `heading`: kExitOk, or kExitFileError after reporting why the file could not be written.
int SaveAndReportWord(ToolContext& context, const std::string& path, const Word& word, double ms,
                      const std::string& heading);
// Reads exactly one word from `path` into `word`: kExitOk, kExitFileError for a file that cannot be
// read, or kExitUsage for one of another size, after reporting why.
int LoadWordFile(ToolContext& context, const std::string& path, Word* word);

}  // namespace nyq::tool
