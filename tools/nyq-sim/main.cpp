// SPDX-License-Identifier: MIT
// nyq-sim: a virtual NYQ card reader for a host program's own tests.
//
//   nyq-sim run [--com N] [reader options] -- COMMAND [ARGS...]
//   nyq-sim serve --link PATH [--for SECONDS] [reader options]
//
// `run` gives COMMAND (a Linux program, or a Windows program under wine) a working COMN whose far end
// is the reader emulator, and exits with COMMAND's status. `serve` puts the reader on a pty behind a
// symbolic link, for programs that cannot be started under nyq-sim. The reader options are in
// reader_options.cpp; what each mode does in the help texts below.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pty/supervised_command.h"
#include "reader_options.h"
#include "served_reader.h"
#include "symbolic_link.h"
#include "wine_port_link.h"

namespace {

using namespace nyq;
using namespace nyq::simtool;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// `run` passes the command's own status on; its own failures before the command runs get this one,
// as env and timeout do.
constexpr int kExitRunFailed = 125;
// Descendants of the command that still run under the supervision (a Wine server lingers for a few
// seconds after its last client) are served this long after the command has ended.
constexpr int kLingerMs = 10000;

constexpr char kRunHelp[] =
    "Runs COMMAND with a working COMN whose far end is the reader emulator, and exits with COMMAND's "
    "status. On Linux, COMMAND's (and its children's) opens of /dev/ttyS{N-1}, the device NYQOpen(\"COMN\") "
    "opens, receive a pseudo-terminal instead; the pty's path is also in NYQ_SIM_PTY for programs that "
    "open a device by its path. Under Wine, the prefix's dosdevices/comN points at the pty for the run and "
    "is put back afterwards; the prefix is --wine-prefix or WINEPREFIX, or ~/.wine when COMMAND is wine "
    "or a .exe, and must exist (wineboot -i); no prefix is touched otherwise. A pty has no "
    "modem lines: nyq-sim supplies them through a seccomp supervisor, so that the RTS the host raises "
    "reaches the reader and the reader's CTS reaches the host. The supervision needs seccomp user "
    "notification (Linux 5.14 or later) and the right to reach the command's memory; without them "
    "nyq-sim exits with 77 before COMMAND runs. SIGTERM and SIGHUP are passed on to COMMAND, which is killed "
    "when it has not ended 3 s later. Exit status: COMMAND's (128 + N when signal N killed it), "
    "125 when nyq-sim fails before COMMAND runs, 127 when COMMAND cannot be run, 77 as above, 2 on a "
    "usage error.";

constexpr char kServeHelp[] =
    "Serves the reader emulator on a pseudo-terminal whose slave the symbolic link PATH names, for a "
    "program that cannot be started under `nyq-sim run`; ends on SIGINT or SIGTERM, or after --for "
    "SECONDS. A bare pty has no modem lines: NYQOpen raises RTS, which a pty refuses, so the library "
    "cannot open PATH (nor a COM port mapped to it) unless the program runs under a supervisor that "
    "supplies the lines, as `nyq-sim run` does; other programs see no CTS and cannot reset the reader. "
    "The reader acts as though RTS were held high. PATH must not exist, or be a symbolic link to a pty (an "
    "earlier server's): anything else of that name is left alone and refused. Exit status: 0 at the end, 1 "
    "when PATH is refused or the pty or the link cannot be made, 2 on a usage error.";

// CLI11 builds a usage line from the options it parses; the command after "--" is left to Main, so
// `run`'s usage line (and the man page's synopsis, which is made from it) adds it here.
class RunHelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string usage = CLI::Formatter::make_usage(app, std::move(name));
        const std::size_t end = usage.find_last_not_of('\n');
        return usage.insert(end == std::string::npos ? 0 : end + 1, " -- COMMAND [ARGS...]");
    }
};

struct RunChoices {
    int com = 1;
    std::string winePrefix;
    std::vector<std::string> command;
};

struct ServeChoices {
    std::string link;
    unsigned seconds = 0;
};

int Run(const ReaderSetup& setup, RunChoices& choices) {
    ServedReader reader(setup, ServedReader::Rts::kFromHost);
    if (!reader.Start()) {
        return kExitRunFailed;
    }
    const std::string slave = reader.SlavePath();
    WinePortLink wineLink;
    (void)wineLink.Link(WinePrefixOfRun(choices.winePrefix, choices.command), choices.com, slave);
    (void)setenv("NYQ_SIM_PTY", slave.c_str(), 1);

    std::vector<char*> argv;
    for (std::string& argument : choices.command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    sim::SupervisedRun run;
    run.command = argv.data();
    run.opens = sim::FilteredOpens::kAll;
    run.lingerMs = kLingerMs;
    run.toolName = "nyq-sim";
    const std::string comDevice = "/dev/ttyS" + std::to_string(choices.com - 1);
    run.prepare = [&](sim::PortSupervisor& supervisor) {
        supervisor.EmulateLinesOf(reader.SlaveDevice());
        supervisor.RedirectOpens(comDevice, slave);
        supervisor.OnOutputChange([&reader](int lines) { reader.HostLinesChanged(lines); });
    };
    const int status = sim::RunSupervised(run, reader.Lines());
    reader.Stop();
    return status;
}

// Nothing there, or a link to a pty (an earlier server's, left behind when it was killed): a file or
// a device node of that name is the user's, and so is a link to anything else.
bool MayBecomeOurLink(const std::string& path) {
    const ExistingName existing = LookAt(path);
    if (existing.kind == ExistingName::Kind::kOther) {
        std::fprintf(
            stderr, "nyq-sim: %s %s; it is left alone\n", path.c_str(),
            existing.error != 0 ? std::strerror(existing.error) : "is there and is no symbolic link");
        return false;
    }
    if (existing.kind == ExistingName::Kind::kLink && !NamesPseudoTerminal(existing.target)) {
        std::fprintf(stderr, "nyq-sim: %s is a link to %s, not to a pty; it is left alone\n", path.c_str(),
                     existing.target.c_str());
        return false;
    }
    return true;
}

int Serve(const ReaderSetup& setup, const ServeChoices& choices) {
    // Taken by sigtimedwait below rather than by a handler; blocked before any thread starts, so that
    // every thread leaves them to this one.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    (void)pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    if (!MayBecomeOurLink(choices.link)) {
        return kExitFailed;
    }
    ServedReader reader(setup, ServedReader::Rts::kTakenAsHigh);
    if (!reader.Start()) {
        return kExitFailed;
    }
    if (!PlaceLink(choices.link, reader.SlavePath())) {
        std::perror(("nyq-sim: cannot make the link " + choices.link).c_str());
        return kExitFailed;
    }
    std::printf("serving %s at %s\n", reader.SlavePath().c_str(), choices.link.c_str());
    std::fflush(stdout);
    timespec wait{static_cast<time_t>(choices.seconds), 0};
    int signal = -1;
    do {
        signal = sigtimedwait(&ending, nullptr, choices.seconds != 0 ? &wait : nullptr);
    } while (signal < 0 && errno == EINTR);
    reader.Stop();
    // The link may by now name a later server's pty: leave it to that one.
    const ExistingName left = LookAt(choices.link);
    if (left.kind == ExistingName::Kind::kLink && left.target == reader.SlavePath()) {
        (void)unlink(choices.link.c_str());
    }
    return kExitOk;
}

int Main(int argc, char** argv) {
    CLI::App app{"nyq-sim: a virtual NYQ card reader for a host program's tests"};
    app.require_subcommand(1);
    ReaderChoices readerChoices;
    RunChoices runChoices;
    ServeChoices serveChoices;

    CLI::App* run = app.add_subcommand("run", kRunHelp);
    run->add_option("--com", runChoices.com, "the COM port the command uses, 1 to 10")
        ->check(CLI::Range(1, 10))
        ->capture_default_str();
    run->add_option("--wine-prefix", runChoices.winePrefix,
                    "the Wine prefix whose dosdevices/comN is pointed at the reader (default: $WINEPREFIX, "
                    "else ~/.wine when COMMAND is wine or a .exe, else none)");
    AddReaderOptions(*run, readerChoices);
    run->formatter(std::make_shared<RunHelpFormatter>());

    CLI::App* serve = app.add_subcommand("serve", kServeHelp);
    serve->add_option("--link", serveChoices.link, "the symbolic link to the pty's slave")->required();
    serve->add_option("--for", serveChoices.seconds,
                      "end after this many seconds (default: when interrupted)");
    AddReaderOptions(*serve, readerChoices);

    // Everything after the first "--" is the command, left unread: its own options are none of ours.
    int ownArguments = 1;
    while (ownArguments < argc && std::string(argv[ownArguments]) != "--") {
        ++ownArguments;
    }
    runChoices.command.assign(argv + std::min(ownArguments + 1, argc), argv + argc);
    try {
        app.parse(ownArguments, argv);
        if (run->parsed() && runChoices.command.empty()) {
            throw CLI::RequiredError("-- COMMAND");
        }
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kExitOk : kExitUsage;
    }
    ReaderSetup setup;
    std::string error;
    if (!ReadReaderSetup(readerChoices, &setup, &error)) {
        std::fprintf(stderr, "nyq-sim: %s\n", error.c_str());
        return kExitUsage;
    }
    return run->parsed() ? Run(setup, runChoices) : Serve(setup, serveChoices);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nyq-sim: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "nyq-sim: unexpected failure\n");
    }
    return kExitRunFailed;
}
