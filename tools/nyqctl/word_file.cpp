#include "word_file.h"

#include <cstdio>
#include <fstream>

#include "commands.h"
#include "hex_text.h"
#include "protocol/command_table.h"

namespace nyq::tool {
namespace {

constexpr size_t kWordSize = protocol::kConfigWordSize;
constexpr size_t kBytesPerLine = 16;

}  // namespace

void PrintWord(const Word& word) {
    for (size_t offset = 0; offset < word.size(); offset += kBytesPerLine) {
        std::printf("  %02zX: %s\n", offset, FormatHexBytes(word.data() + offset, kBytesPerLine).c_str());
    }
}

bool SaveWordFile(const std::string& path, const Word& word) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(word.data()), static_cast<std::streamsize>(word.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "nyqctl: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int LoadWordFile(const std::string& path, Word* word) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "nyqctl: cannot read %s\n", path.c_str());
        return kExitUsage;
    }
    // One byte more than a word is enough to tell a file that is too long.
    word->assign(kWordSize + 1, 0);
    file.read(reinterpret_cast<char*>(word->data()), static_cast<std::streamsize>(word->size()));
    const auto got = static_cast<size_t>(file.gcount());
    if (got != kWordSize) {
        std::fprintf(stderr, "nyqctl: %s holds %s%zu bytes; a configuration word is exactly %zu\n",
                     path.c_str(), got > kWordSize ? "more than " : "", got > kWordSize ? kWordSize : got,
                     kWordSize);
        return kExitUsage;
    }
    word->resize(kWordSize);
    return kExitOk;
}

}  // namespace nyq::tool
