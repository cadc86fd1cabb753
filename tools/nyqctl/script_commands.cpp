// SPDX-License-Identifier: MIT
// run STEP... and script FILE|-: several commands on one open session, so that a service script pays
// the settling waits of an open and a close once. Each step is a command line of its own ("control 0",
// "config get word.bin"); the first step that fails ends the run unless --keep-going is given.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "step_words.h"

namespace nyq::tool {
namespace {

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
        return context.FinishCommand(
            context.ReportProblem(kExitUsage, "step " + std::to_string(number) + ": " + error.what()));
    }
    return context.FinishCommand(context.exitStatus);
}

int RunSteps(ToolContext& context, const std::vector<std::string>& lines, bool keepGoing) {
    const std::string command = context.CommandName();
    if (context.InScript()) {
        return context.ReportProblem(kExitUsage, command + " cannot be a step of another run or script");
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

int RunScript(ToolContext& context, const ScriptOptions& options) {
    std::vector<std::string> lines;
    std::ifstream file;
    if (options.file != "-") {
        file.open(options.file);
        if (!file) {
            return context.ReportProblem(kExitFileError, "cannot read " + options.file);
        }
    }
    std::istream& input = options.file == "-" ? std::cin : file;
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
                                   "open session, stopping at the first failure");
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
                                      "for standard input) on one open session");
    script->add_option("FILE", scriptOptions->file, "the script, or - for standard input")->required();
    script->add_flag("--keep-going", scriptOptions->keepGoing, "go on after a step fails");
    script->callback([&context, scriptOptions] { context.exitStatus = RunScript(context, *scriptOptions); });
}

}  // namespace nyq::tool
