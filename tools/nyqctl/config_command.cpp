// SPDX-License-Identifier: MIT
// config get FILE | config set FILE: the reader's 128-byte configuration word to and from a binary file.
#include <memory>
#include <string>

#include "commands.h"
#include "hex_text.h"
#include "protocol/command_table.h"
#include "word_file.h"

namespace nyq::tool {
namespace {

int GetWord(ToolContext& context, const std::string& path) {
    const int usable = CheckWordOutput(context, path);
    if (usable != kExitOk) {
        return usable;
    }
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    Word word(protocol::kConfigWordSize, 0);
    const auto start = std::chrono::steady_clock::now();
    if (NYQGetconfigureWordRS232(reader, word.data()) != 1) {
        return context.ReportFailure(reader, "reading the configuration word");
    }
    const double ms = MsSince(start);
    return SaveAndReportWord(context, path, word, ms, "configuration word read into");
}

int SetWord(ToolContext& context, const std::string& path) {
    Word word;
    const int loaded = LoadWordFile(context, path, &word);
    if (loaded != kExitOk) {
        return loaded;
    }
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
