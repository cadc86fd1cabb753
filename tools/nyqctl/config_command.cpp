// config get FILE | config set FILE: the reader's 128-byte configuration word to and from a binary file.
#include <cstdio>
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

void PrintWord(const Word& word) {
    for (size_t offset = 0; offset < word.size(); offset += kBytesPerLine) {
        std::printf("  %02zX: %s\n", offset, FormatHexBytes(word.data() + offset, kBytesPerLine).c_str());
    }
}

int GetWord(ToolContext& context, const std::string& path) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    Word word(kWordSize, 0);
    if (NYQGetconfigureWordRS232(reader, word.data()) != 1) {
        return context.ReportFailure(reader, "reading the configuration word");
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(word.data()), static_cast<std::streamsize>(word.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "nyqctl: cannot write %s\n", path.c_str());
        return kExitFailed;
    }
    std::printf("configuration word read into %s:\n", path.c_str());
    PrintWord(word);
    return kExitOk;
}

int SetWord(ToolContext& context, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "nyqctl: cannot read %s\n", path.c_str());
        return kExitUsage;
    }
    // One byte more than a word is enough to tell a file that is too long.
    Word word(kWordSize + 1, 0);
    file.read(reinterpret_cast<char*>(word.data()), static_cast<std::streamsize>(word.size()));
    const auto got = static_cast<size_t>(file.gcount());
    if (got != kWordSize) {
        std::fprintf(stderr, "nyqctl: %s holds %s%zu bytes; a configuration word is exactly %zu\n",
                     path.c_str(), got > kWordSize ? "more than " : "", got > kWordSize ? kWordSize : got,
                     kWordSize);
        return kExitUsage;
    }
    word.resize(kWordSize);
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    if (NYQSetconfigureWordRS232(reader, word.data()) != 1) {
        return context.ReportFailure(reader, "writing the configuration word");
    }
    std::printf("configuration word from %s written:\n", path.c_str());
    PrintWord(word);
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
