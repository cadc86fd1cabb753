// The reader's 128-byte configuration word in a binary file, as `config` and `ps2 config` read and
// write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nyq::tool {

using Word = std::vector<uint8_t>;

// Prints the word 16 bytes a line.
void PrintWord(const Word& word);
// Writes the word to `path`; false after saying why.
bool SaveWordFile(const std::string& path, const Word& word);
// Reads exactly one word from `path` into `word`: kExitOk, or kExitUsage after saying why.
int LoadWordFile(const std::string& path, Word* word);

}  // namespace nyq::tool
