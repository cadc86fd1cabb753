// config get FILE | config set FILE: the reader's 128-byte configuration word to and from a binary file.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "protocol/command_table.h"
#include "word_file.h"

namespace nyq::tool {
namespace {

int GetWord(ToolContext& context, const std::string& path) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    Word word(protocol::kConfigWordSize, 0);
    if (NYQGetconfigureWordRS232(reader, word.data()) != 1) {
        return context.ReportFailure(reader, "reading the configuration word");
    }
    if (!SaveWordFile(path, word)) {
        return kExitFailed;
    }
    std::printf("configuration word read into %s:\n", path.c_str());
    PrintWord(word);
    return kExitOk;
}

int SetWord(ToolContext& context, const std::string& path) {
    Word word;
    const int loaded = LoadWordFile(path, &word);
    if (loaded != kExitOk) {
        return loaded;
    }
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
