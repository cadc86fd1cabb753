// SPDX-License-Identifier: MIT
#include "word_file.h"

#include "commands.h"
#include "exact_size_file.h"
#include "hex_text.h"
#include "output_file.h"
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

int CheckWordOutput(ToolContext& context, const std::string& path) {
    const std::string problem = OutputPathProblem(path);
    if (!problem.empty()) {
        return context.ReportProblem(kExitFileError, "cannot write " + path + ": it " + problem);
    }
    return kExitOk;
}

int SaveWordFile(ToolContext& context, const std::string& path, const Word& word) {
    std::string problem;
    if (!WriteWholeFile(path, word.data(), word.size(), &problem)) {
        return context.ReportProblem(kExitFileError, "cannot write " + path + ": it " + problem);
    }
    return kExitOk;
}

int SaveAndReportWord(ToolContext& context, const std::string& path, const Word& word, double ms,
                      const std::string& heading) {
    const int saved = SaveWordFile(context, path, word);
    if (saved != kExitOk) {
        return saved;
    }
    JsonRecord record;
    record.Set("file", path).Set("data", HexDigits(word.data(), word.size())).Set("ms", ms);
    context.Emit(record, heading + " " + path + ":\n" + WordText(word));
    return kExitOk;
}

int LoadWordFile(ToolContext& context, const std::string& path, Word* word) {
    std::string problem;
    switch (ReadExactSizeFile(path, kWordSize, word, &problem)) {
        case ExactSizeRead::kRead:
            return kExitOk;
        case ExactSizeRead::kWrongSize:
            return context.ReportProblem(kExitUsage, path + " " + problem +
                                                         ": a configuration word is exactly " +
                                                         std::to_string(kWordSize) + " bytes");
        case ExactSizeRead::kUnreadable:
            break;
    }
    return context.ReportProblem(kExitFileError, "cannot read " + path + ": it " + problem);
}

}  // namespace nyq::tool
