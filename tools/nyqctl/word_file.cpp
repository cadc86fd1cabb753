#include "word_file.h"

#include <fstream>

#include "commands.h"
#include "hex_text.h"
#include "protocol/command_table.h"

namespace nyq::tool {
namespace {

constexpr size_t kWordSize = protocol::kConfigWordSize;
constexpr size_t kBytesPerLine = 16;

}  // namespace

std::string WordText(const Word& word) {
    std::string text;
    for (size_t offset = 0; offset < word.size(); offset += kBytesPerLine) {
        text += Format("  %02zX: %s\n", offset, FormatHexBytes(word.data() + offset, kBytesPerLine).c_str());
    }
    return text;
}

int SaveWordFile(ToolContext& context, const std::string& path, const Word& word) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(word.data()), static_cast<std::streamsize>(word.size()));
    file.close();
    if (!file) {
        return context.ReportProblem(kExitFileError, "cannot write " + path);
    }
    return kExitOk;
}

int LoadWordFile(ToolContext& context, const std::string& path, Word* word) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return context.ReportProblem(kExitFileError, "cannot read " + path);
    }
    // One byte more than a word is enough to tell a file that is too long.
    word->assign(kWordSize + 1, 0);
    file.read(reinterpret_cast<char*>(word->data()), static_cast<std::streamsize>(word->size()));
    const auto got = static_cast<size_t>(file.gcount());
    if (got != kWordSize) {
        return context.ReportProblem(
            kExitUsage,
            Format("%s holds %s%zu bytes; a configuration word is exactly %zu", path.c_str(),
                   got > kWordSize ? "more than " : "", got > kWordSize ? kWordSize : got, kWordSize));
    }
    word->resize(kWordSize);
    return kExitOk;
}

}  // namespace nyq::tool
