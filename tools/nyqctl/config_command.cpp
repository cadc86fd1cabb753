// config get FILE | config set FILE: the reader's 128-byte configuration word to and from a binary file.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "hex_text.h"
#include "protocol/command_table.h"

namespace nyq::tool {
namespace {

using Word = std::vector<uint8_t>;

constexpr size_t kWordSize = protocol::kConfigWordSize;
constexpr size_t kBytesPerLine = 16;

std::string WordText(const Word& word) {
    std::string text;
    for (size_t offset = 0; offset < word.size(); offset += kBytesPerLine) {
        text += Format("  %02zX: %s\n", offset, FormatHexBytes(word.data() + offset, kBytesPerLine).c_str());
    }
    return text;
}

int GetWord(ToolContext& context, const std::string& path) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    Word word(kWordSize, 0);
    const auto start = std::chrono::steady_clock::now();
    if (NYQGetconfigureWordRS232(reader, word.data()) != 1) {
        return context.ReportFailure(reader, "reading the configuration word");
    }
    const double ms = MsSince(start);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(word.data()), static_cast<std::streamsize>(word.size()));
    file.close();
    if (!file) {
        return context.ReportProblem(kExitFileError, "cannot write " + path);
    }
    JsonRecord record;
    record.Set("file", path).Set("data", HexDigits(word.data(), word.size())).Set("ms", ms);
    context.Emit(record, "configuration word read into " + path + ":\n" + WordText(word));
    return kExitOk;
}

int SetWord(ToolContext& context, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return context.ReportProblem(kExitFileError, "cannot read " + path);
    }
    // One byte more than a word is enough to tell a file that is too long.
    Word word(kWordSize + 1, 0);
    file.read(reinterpret_cast<char*>(word.data()), static_cast<std::streamsize>(word.size()));
    const auto got = static_cast<size_t>(file.gcount());
    if (got != kWordSize) {
        return context.ReportProblem(
            kExitUsage,
            Format("%s holds %s%zu bytes; a configuration word is exactly %zu", path.c_str(),
                   got > kWordSize ? "more than " : "", got > kWordSize ? kWordSize : got, kWordSize));
    }
    word.resize(kWordSize);
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    const auto start = std::chrono::steady_clock::now();
    if (NYQSetconfigureWordRS232(reader, word.data()) != 1) {
        return context.ReportFailure(reader, "writing the configuration word");
    }
    JsonRecord record;
    record.Set("file", path).Set("data", HexDigits(word.data(), word.size())).Set("ms", MsSince(start));
    context.Emit(record, "configuration word from " + path + " written:\n" + WordText(word));
    return kExitOk;
}

}  // namespace

void AddConfigCommand(CLI::App& app, ToolContext& context) {
    auto* config = app.add_subcommand("config", "read or write the reader's 128-byte configuration word");
    config->require_subcommand(1);

    auto getPath = std::make_shared<std::string>();
    auto* get = config->add_subcommand("get", "read the word into FILE (128 bytes, binary)");
    get->add_option("FILE", *getPath, "file that receives the word")->required();
    get->callback([&context, getPath] { context.exitStatus = GetWord(context, *getPath); });

    auto setPath = std::make_shared<std::string>();
    auto* set = config->add_subcommand("set", "write the word from FILE (exactly 128 bytes, binary)");
    set->add_option("FILE", *setPath, "file that holds the word")->required();
    set->callback([&context, setPath] { context.exitStatus = SetWord(context, *setPath); });
}

}  // namespace nyq::tool
