// SPDX-License-Identifier: MIT
// run STEP... and script FILE|-: several commands on one open session, so that a service script pays
// the settling waits of an open and a close once. Each step is a command line of its own ("control 0",
// "config get word.bin"); the first step that fails ends the run unless --keep-going is given.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "exact_size_file.h"
#include "platform/regular_file.h"
#include "step_words.h"
#include "unknown_command.h"

namespace nyq::tool {
namespace {

// The most a script may hold: far more than any service script, far less than what a wrong name (a
// device, a log) could pour in.
constexpr size_t kLongestScript = 1024 * 1024;

struct ScriptOptions {
    std::vector<std::string> steps;  // run: the steps; script: the file, or "-"
    std::string file;
    bool keepGoing = false;
};

// One step parsed and run like a command of its own, on the session the context keeps open.
int RunStep(ToolContext& context, int number, const std::vector<std::string>& words) {
    CLI::App step{"step"};
    step.require_subcommand(1);
    context.CommandRegistration()(step);
    context.SetStep(number);
    context.StartCommand(words.front());
    context.exitStatus = kExitOk;
    std::vector<std::string> arguments(words.rbegin(), words.rend());
    try {
        step.parse(arguments);
    } catch (const CLI::ParseError& error) {
        const auto unknown = FindUnknownCommand(step, words);
        const std::string message = unknown ? UnknownCommandMessage(step, *unknown) : error.what();
        return context.FinishCommand(
            context.ReportProblem(kExitUsage, "step " + std::to_string(number) + ": " + message));
    }
    return context.FinishCommand(context.exitStatus);
}

// Every step parsed and checked as it would run (its command line, the files it names), without the
// port: kExitOk when all can run, else the status of the first that cannot, after its problem.
int CheckSteps(ToolContext& context, const std::vector<std::string>& lines) {
    const std::string command = context.CommandName();
    context.SetCheckingOnly(true);
    int number = 0;
    int status = kExitOk;
    for (const std::string& line : lines) {
        const auto words = SplitStepWords(line);
        if (!words) {
            context.SetStep(number + 1);
            status = context.ReportProblem(kExitUsage, "a quote is not closed in \"" + line + "\"");
            break;
        }
        if (words->empty()) {
            continue;
        }
        status = RunStep(context, ++number, *words);
        if (status != kExitOk && !context.StoppedAtOpen()) {
            break;
        }
        status = kExitOk;
    }
    context.SetCheckingOnly(false);
    context.SetStep(0);
    context.StartCommand(command);
    if (status != kExitOk) {
        JsonRecord record;
        record.Set("steps", 0).Set("failed", 0);
        context.ReportProblem(
            status, Format("%s: step %d cannot run as written; no step was run", command.c_str(), number),
            record);
    }
    return status;
}

int RunSteps(ToolContext& context, const std::vector<std::string>& lines, bool keepGoing) {
    const std::string command = context.CommandName();
    if (context.InScript()) {
        return context.ReportProblem(kExitUsage, command + " cannot be a step of another run or script");
    }
    const int checked = CheckSteps(context, lines);
    if (checked != kExitOk) {
        return checked;
    }
    int firstFailure = kExitOk;
    int number = 0;
    int failed = 0;
    for (const std::string& line : lines) {
        const auto words = SplitStepWords(line);
        if (!words) {
            context.SetStep(number + 1);
            return context.ReportProblem(kExitUsage, "a quote is not closed in \"" + line + "\"");
        }
        if (words->empty()) {
            continue;
        }
        const int status = RunStep(context, ++number, *words);
        if (status != kExitOk) {
            ++failed;
            firstFailure = firstFailure == kExitOk ? status : firstFailure;
            if (!keepGoing) {
                break;
            }
        }
        if (context.Interrupted()) {
            break;
        }
    }
    context.SetStep(0);
    context.StartCommand(command);
    JsonRecord record;
    record.Set("ok", firstFailure == kExitOk).Set("steps", number).Set("failed", failed);
    if (firstFailure != kExitOk) {
        record.Set("exit", firstFailure);
    }
    // The human output of the steps says all; only a failure count is worth a line.
    context.Emit(record,
                 failed == 0 ? "" : Format("%s: %d of %d steps failed\n", command.c_str(), failed, number));
    return firstFailure;
}

// Reads standard input to its end, or up to one byte beyond `limit`.
std::string ReadStandardInput(size_t limit) {
    std::string text;
    char block[4096];
    while (text.size() <= limit && std::cin.read(block, sizeof block).gcount() > 0) {
        text.append(block, static_cast<size_t>(std::cin.gcount()));
    }
    return text;
}

// The script's text, read as every file the tools read: a regular file (or standard input for "-") of
// at most kLongestScript bytes, refused with its reason otherwise.
int ReadScript(ToolContext& context, const std::string& path, std::string* text) {
    const std::string limit = std::to_string(kLongestScript / 1024) + " KiB";
    if (path == "-") {
        *text = ReadStandardInput(kLongestScript);
        if (text->size() > kLongestScript) {
            return context.ReportProblem(kExitFileError,
                                         "the script on standard input is longer than " + limit);
        }
        return kExitOk;
    }
    const platform::FileContents file =
        platform::ReadRegularFile(path.c_str(), kLongestScript, platform::FileMode::kText);
    if (file.status == platform::FileReadStatus::kTooLarge) {
        return context.ReportProblem(kExitFileError,
                                     "cannot read " + path + ": it holds " + std::to_string(file.fileSize) +
                                         " bytes, more than the " + limit + " a script may hold");
    }
    if (file.status != platform::FileReadStatus::kRead) {
        return context.ReportProblem(kExitFileError,
                                     "cannot read " + path + ": it " + UnreadReason(file.status));
    }
    text->assign(reinterpret_cast<const char*>(file.data.get()), file.size);
    return kExitOk;
}

int RunScript(ToolContext& context, const ScriptOptions& options) {
    std::string text;
    const int read = ReadScript(context, options.file, &text);
    if (read != kExitOk) {
        return read;
    }
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);) {
        lines.push_back(line);
    }
    return RunSteps(context, lines, options.keepGoing);
}

}  // namespace

void AddScriptCommands(CLI::App& app, ToolContext& context) {
    auto runOptions = std::make_shared<ScriptOptions>();
    auto* run = app.add_subcommand("run",
                                   "run each STEP (a command with its arguments, quoted as one) on one "
                                   "open session, stopping at the first failure; every step is checked "
                                   "before the first runs");
    run->add_option("STEP", runOptions->steps,
                    "a command line, e.g. \"control 0\" or \"config get word.bin\"")
        ->required();
    run->add_flag("--keep-going", runOptions->keepGoing, "go on after a step fails");
    run->callback([&context, runOptions] {
        context.exitStatus = RunSteps(context, runOptions->steps, runOptions->keepGoing);
    });

    auto scriptOptions = std::make_shared<ScriptOptions>();
    auto* script = app.add_subcommand("script",
                                      "run the steps of FILE (one command per line, # comments; - "
                                      "for standard input) on one open session; every step is checked "
                                      "before the first runs");
    script
        ->add_option("FILE", scriptOptions->file,
                     "the script (a regular file of at most 1 MiB), or - for standard input")
        ->required();
    script->add_flag("--keep-going", scriptOptions->keepGoing, "go on after a step fails");
    script->callback([&context, scriptOptions] { context.exitStatus = RunScript(context, *scriptOptions); });
}

}  // namespace nyq::tool
