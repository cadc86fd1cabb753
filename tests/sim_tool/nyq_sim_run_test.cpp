// SPDX-License-Identifier: MIT
// nyq-sim end to end: `nyq-sim run` drives a separate host process (nyq_sim_host.c, linked against the
// shared library) through its scenarios on COM4, with the reader options each scenario needs; `serve`
// gives the same reader behind a link, which a host reaches only with a supervisor for the modem lines.
// Every case waits the library's real settling times at open and close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "firmware_images.h"
#include "serial/com_session.h"
#include "support/program_exit_status.h"

namespace nyq {
namespace {

constexpr int kUnsupported = 77;

using Arguments = std::vector<std::string>;

using testing::ExitStatusOf;

Arguments Concat(Arguments first, const Arguments& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A file name of the test's own under the temporary folder, removed with the object.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& stem)
        : path(::testing::TempDir() + "nyq_sim_" + stem + "_" + std::to_string(getpid())) {
        (void)std::remove(path.c_str());
    }
    ~ScratchFile() { (void)std::remove(path.c_str()); }
    std::string path;
};

// The host opens its port with this read timeout (nyq_sim_host.c).
constexpr int kHostReadTimeoutMs = 500;
// The library waits for an answer's 2-byte header for the read timeout plus the per-byte receive
// timeout for each byte; an answer twice that late comes well after the host has given up, however
// the two processes are scheduled.
constexpr int kHeaderWaitMs = kHostReadTimeoutMs + 2 * kDefaultReceiveTimeout;
const std::string kLateAnswer = "late:" + std::to_string(2 * kHeaderWaitMs);

struct Scenario {
    const char* name;
    Arguments readerOptions;
    Arguments hostArguments;
};

class NyqSimRun : public ::testing::TestWithParam<Scenario> {};

// Runs the host under nyq-sim on COM4; skips where the supervision is not available.
#define RUN_UNDER_NYQ_SIM(options, host, expected)                                                   \
    do {                                                                                             \
        const int status = ExitStatusOf(Concat(Concat({NYQ_SIM_PATH, "run", "--com", "4"}, options), \
                                               Concat({"--", NYQ_SIM_HOST_PATH, "COM4"}, host)));    \
        if (status == kUnsupported) {                                                                \
            GTEST_SKIP() << "seccomp user notification is not available here";                       \
        }                                                                                            \
        EXPECT_EQ(status, expected);                                                                 \
    } while (false)

TEST_P(NyqSimRun, HostPassesItsScenario) {
    RUN_UNDER_NYQ_SIM(GetParam().readerOptions, GetParam().hostArguments, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, NyqSimRun,
    ::testing::Values(
        Scenario{"Ready", {"--answer", "0=11223344"}, {"ready", "11223344"}},
        Scenario{"CtsLow", {"--cts", "off"}, {"not-ready"}}, Scenario{"ConfigurationWord", {}, {"config"}},
        Scenario{"UnsolicitedFrame", {"--unsolicited", "2500:A1B2C3"}, {"event", "A1B2C3"}},
        Scenario{"CtsFlapping", {"--cts", "flap:600"}, {"status-events", "4"}},
        Scenario{
            "WrongLengthFieldIsAcceptedInAFixedAnswer", {"--fault", "wrong-length"}, {"ready", "01020304"}},
        Scenario{"SplitAnswer", {"--fault", "split"}, {"error", "1"}},
        Scenario{"WrongLrc", {"--fault", "wrong-lrc"}, {"error", "9"}},
        Scenario{"WrongStart", {"--fault", "wrong-start"}, {"error", "9"}},
        Scenario{"Silence", {"--fault", "silent"}, {"error", "8"}},
        Scenario{"ShortAnswer", {"--fault", "short:3"}, {"error", "1"}},
        Scenario{"LateAnswerOnce", {"--fault", kLateAnswer, "--fault-count", "1"}, {"error", "8"}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(NyqSimRunTool, ExitsWithTheCommandsStatus) {
    RUN_UNDER_NYQ_SIM(Arguments{}, Arguments({"exit", "5"}), 5);
}

TEST(NyqSimRunTool, LogsEveryFrameAsJsonLines) {
    const ScratchFile log("log");
    RUN_UNDER_NYQ_SIM(Arguments({"--log", log.path, "--answer", "0=01020304"}),
                      Arguments({"ready", "01020304"}), 0);
    std::ifstream lines(log.path);
    std::vector<std::string> commands;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json frame = nlohmann::json::parse(line);
        EXPECT_EQ(frame.at("frame"), "command");
        EXPECT_TRUE(frame.at("lrc_valid").get<bool>());
        EXPECT_GE(frame.at("t_ms").get<long long>(), 1500);
        commands.push_back(frame.at("command").get<std::string>());
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"05", "01"}));
}

TEST(NyqSimRunTool, ConfigurationWordComesFromAFileAndIsSavedWhenStored) {
    const ScratchFile initial("word_in");
    const ScratchFile saved("word_out");
    std::vector<uint8_t> word(128, 0x5A);
    ASSERT_TRUE(sim::WriteFirmwareFile(initial.path, word));
    RUN_UNDER_NYQ_SIM(Arguments({"--config-word", initial.path, "--save-config-word", saved.path}),
                      Arguments({"config"}), 0);
    std::string expected;
    for (int i = 0; i < 128; ++i) {
        expected += static_cast<char>(0xFF - i);
    }
    EXPECT_EQ(ReadFile(saved.path), expected);
}

TEST(NyqSimRunTool, FirmwareDownloadWithARestartIsSavedWhole) {
    const ScratchFile firmware("firmware_hex");
    const ScratchFile received("firmware_received");
    const std::string text = sim::MakeHexFirmware(sim::HexFirmwareOptions{});
    ASSERT_TRUE(sim::WriteFirmwareFile(firmware.path, text));
    RUN_UNDER_NYQ_SIM(Arguments({"--download-reply", "3:restart16", "--download-reply", "5:other,taken",
                                 "--save-firmware", received.path}),
                      Arguments({"firmware", firmware.path}), 0);
    EXPECT_EQ(ReadFile(received.path), sim::JoinedHexRecords(text));
}

TEST(NyqSimRunTool, RefusedDownloadStartFailsTheHost) {
    const ScratchFile firmware("firmware_refused");
    ASSERT_TRUE(sim::WriteFirmwareFile(firmware.path, sim::MakeHexFirmware(sim::HexFirmwareOptions{})));
    RUN_UNDER_NYQ_SIM(Arguments({"--download-start", "9715"}), Arguments({"firmware", firmware.path}), 1);
}

// Which Wine prefix a run points at its pty. Each case has a scratch home whose default prefix, and a
// scratch prefix of its own, hold a comN link to an earlier target; the command checks one of the two
// links while it runs. It is one script under three names: a Linux program, wine, and a .exe.
struct PrefixCase {
    const char* name;
    const char* program;
    bool prefixOption;     // --wine-prefix names the scratch prefix
    bool prefixVariable;   // WINEPREFIX does
    bool inScratchPrefix;  // the link checked is the scratch prefix's, else the home's default prefix's
    bool pointsAtThePty;   // else it still names the earlier target
};

class NyqSimRunWinePrefix : public ::testing::TestWithParam<PrefixCase> {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "nyq_sim_wine_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        const std::string script =
            "#!/bin/sh\n"
            "want=$2; [ \"$want\" = pty ] && want=$NYQ_SIM_PTY\n"
            "test \"$(readlink \"$1\")\" = \"$want\"\n";
        ASSERT_EQ(Shell("mkdir -p home/.wine/dosdevices prefix/dosdevices bin && "
                        "ln -s /nyq-earlier home/.wine/dosdevices/com4 && "
                        "ln -s /nyq-earlier prefix/dosdevices/com4 && printf '%s' \"$1\" >bin/check && "
                        "chmod +x bin/check && cp bin/check bin/wine && cp bin/check bin/host.exe",
                        script),
                  0);
    }
    void TearDown() override { (void)ExitStatusOf({"/bin/rm", "-rf", folder}); }

    int Shell(const std::string& command, const std::string& argument = "") const {
        return ExitStatusOf({"/bin/sh", "-c", "cd \"$0\" && " + command, folder, argument});
    }

    std::string folder;
};

TEST_P(NyqSimRunWinePrefix, LinksOnlyThePrefixItIsAskedFor) {
    const PrefixCase& how = GetParam();
    const std::string prefix = folder + "/prefix";
    Arguments run = {NYQ_SIM_PATH, "run", "--com", "4"};
    if (how.prefixOption) {
        run = Concat(run, {"--wine-prefix", prefix});
    }
    const std::string link = (how.inScratchPrefix ? prefix : folder + "/home/.wine") + "/dosdevices/com4";
    run = Concat(run,
                 {"--", folder + "/bin/" + how.program, link, how.pointsAtThePty ? "pty" : "/nyq-earlier"});
    const int status = ExitStatusOf(
        run, {"HOME=" + folder + "/home", how.prefixVariable ? "WINEPREFIX=" + prefix : "WINEPREFIX"});
    if (status == kUnsupported) {
        GTEST_SKIP() << "seccomp user notification is not available here";
    }
    EXPECT_EQ(status, 0) << "the command saw another link than it expected";
    // Put back, with nothing of the run left beside the links.
    for (const std::string devices : {"home/.wine/dosdevices", "prefix/dosdevices"}) {
        EXPECT_EQ(Shell("test \"$(readlink " + devices + "/com4)\" = /nyq-earlier && test \"$(ls -A " +
                        devices + ")\" = com4"),
                  0)
            << devices;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NyqSimRunWinePrefix,
    ::testing::Values(PrefixCase{"LinuxCommandLeavesTheDefaultPrefix", "check", false, false, false, false},
                      PrefixCase{"WineUsesTheDefaultPrefix", "wine", false, false, false, true},
                      PrefixCase{"WindowsProgramUsesTheDefaultPrefix", "host.exe", false, false, false, true},
                      PrefixCase{"PrefixOption", "check", true, false, true, true},
                      PrefixCase{"PrefixOptionLeavesTheDefaultPrefix", "wine", true, false, false, false},
                      PrefixCase{"PrefixVariable", "check", false, true, true, true}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

// A file the shell command makes as "$0", named as the configuration word: each is refused at once as a
// usage error, without a wait for a writer, a read of a device, or memory for a huge file.
struct WordFile {
    const char* name;
    const char* shellCommand;
};

class NyqSimConfigWordFile : public ::testing::TestWithParam<WordFile> {};

TEST_P(NyqSimConfigWordFile, IsRefusedAtOnce) {
    const ScratchFile path("config_word_refused");
    ASSERT_EQ(ExitStatusOf({"/bin/sh", "-c", GetParam().shellCommand, path.path}), 0);
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "run", "--config-word", path.path, "--", "/bin/true"}), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, NyqSimConfigWordFile,
                         ::testing::Values(WordFile{"Missing", "true"}, WordFile{"Fifo", "mkfifo \"$0\""},
                                           WordFile{"Directory", "mkdir \"$0\""},
                                           WordFile{"EndlessDevice", "ln -s /dev/zero \"$0\""},
                                           WordFile{"OneByteShort", "head -c 127 /dev/zero >\"$0\""},
                                           WordFile{"OneByteLong", "head -c 129 /dev/zero >\"$0\""},
                                           WordFile{"HugeSparseFile", "truncate -s 3G \"$0\""}),
                         [](const ::testing::TestParamInfo<WordFile>& info) {
                             return std::string(info.param.name);
                         });

// What the name of a file the reader writes holds: each is refused at once with its reason, before the
// command runs, and nothing is opened that could block (a FIFO without a reader) or act (a device).
struct OutputName {
    const char* name;
    const char* shellCommand;  // makes "$0"
    const char* reason;
};

class NyqSimOutputFile : public ::testing::TestWithParam<OutputName> {};

TEST_P(NyqSimOutputFile, IsRefusedAtOnceWithItsReason) {
    const ScratchFile path("output_refused");
    const ScratchFile errors("output_refused_errors");
    ASSERT_EQ(ExitStatusOf({"/bin/sh", "-c", GetParam().shellCommand, path.path}), 0);
    for (const char* option : {"--save-firmware", "--save-config-word", "--log"}) {
        for (const char* mode : {"run", "serve"}) {
            const std::string tail = std::string(mode) == "run" ? " -- true" : " --link \"$0.link\" --for 30";
            const auto start = std::chrono::steady_clock::now();
            const int status = ExitStatusOf(
                {"/bin/sh", "-c", "exec \"$1\" " + std::string(mode) + " \"$2\" \"$0\"" + tail + " 2>\"$3\"",
                 path.path, NYQ_SIM_PATH, option, errors.path});
            EXPECT_EQ(status, 2) << mode << " " << option;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
                << mode << " " << option;
            const std::string text = ReadFile(errors.path);
            EXPECT_NE(text.find(std::string(option) + ": " + path.path + " " + GetParam().reason),
                      std::string::npos)
                << text;
        }
    }
    (void)std::remove((path.path + ".link").c_str());
    (void)rmdir(path.path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Names, NyqSimOutputFile,
    ::testing::Values(OutputName{"Fifo", "mkfifo \"$0\"", "is a FIFO, not a regular file"},
                      OutputName{"Folder", "mkdir \"$0\"", "is a folder, not a regular file"},
                      OutputName{"Device", "ln -s /dev/null \"$0\"", "is a device, not a regular file"}),
    [](const ::testing::TestParamInfo<OutputName>& info) { return std::string(info.param.name); });

// In a folder that does not exist.
TEST(NyqSimRunTool, OutputInAMissingFolderIsRefused) {
    const ScratchFile errors("output_missing_folder");
    const int status =
        ExitStatusOf({"/bin/sh", "-c", "exec \"$0\" run --log /no/such/dir/frames.log -- true 2>\"$1\"",
                      NYQ_SIM_PATH, errors.path});
    EXPECT_EQ(status, 2);
    EXPECT_NE(
        ReadFile(errors.path).find("--log: /no/such/dir/frames.log is in /no/such/dir, which does not exist"),
        std::string::npos)
        << ReadFile(errors.path);
}

// SIGTERM ends nyq-sim whatever its command does with the signal: it is passed on, and a command that
// has not ended a few seconds later is killed.
TEST(NyqSimRunTool, EndsOnSigtermAlsoWhenTheCommandIgnoresIt) {
    // The command's output goes nowhere: the sleep left behind by the killed shell must not hold the
    // test's own output open until it ends.
    const pid_t sim = fork();
    if (sim == 0) {
        execl(NYQ_SIM_PATH, NYQ_SIM_PATH, "run", "--", "/bin/sh", "-c",
              "exec >/dev/null 2>&1; trap '' TERM; sleep 60 & wait; sleep 60", nullptr);
        _exit(127);
    }
    ASSERT_GT(sim, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    int status = 0;
    if (waitpid(sim, &status, WNOHANG) == sim) {
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kUnsupported) {
            GTEST_SKIP() << "seccomp user notification is not available here";
        }
        FAIL() << "nyq-sim ended by itself with " << WEXITSTATUS(status);
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(sim, SIGTERM), 0);
    pid_t done = 0;
    while ((done = waitpid(sim, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        (void)kill(sim, SIGKILL);
        (void)waitpid(sim, &status, 0);
        FAIL() << "nyq-sim did not end on SIGTERM";
    }
    // The grace is 3 s; the command, killed then, ends with 128 + 9.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
}

// A program that takes a device path opens the pty itself (NYQOpen on POSIX takes absolute paths).
TEST(NyqSimRunTool, PtyPathIsGivenToTheCommand) {
    const int status =
        ExitStatusOf({NYQ_SIM_PATH, "run", "--", "/bin/sh", "-c",
                      std::string("exec ") + NYQ_SIM_HOST_PATH + " \"$NYQ_SIM_PTY\" ready 01020304"});
    if (status == kUnsupported) {
        GTEST_SKIP() << "seccomp user notification is not available here";
    }
    EXPECT_EQ(status, 0);
}

TEST(NyqSimRunTool, UsageErrors) {
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "run", "--com", "4"}), 2);
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "run", "--com", "11", "--", "true"}), 2);
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "run", "--fault", "loud", "--", "true"}), 2);
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "run", "--answer", "17=00", "--", "true"}), 2);
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "serve"}), 2);
}

// serve: the reader behind a link. The library's open raises RTS, which a bare pty refuses; under a
// supervisor of the modem lines the same host gets through.
TEST(NyqSimServe, ReachableThroughItsLinkWithASupervisorOnly) {
    const ScratchFile link("serve_link");
    const pid_t server = fork();
    if (server == 0) {
        execl(NYQ_SIM_PATH, NYQ_SIM_PATH, "serve", "--link", link.path.c_str(), "--for", "60", nullptr);
        _exit(127);
    }
    ASSERT_GT(server, 0);
    for (int i = 0; i < 100 && access(link.path.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_HOST_PATH, link.path, "exit", "0"}), 3);
    const int supervised = ExitStatusOf(
        {NYQ_MODEM_LINES_PATH, "--cts", "on", "--", NYQ_SIM_HOST_PATH, link.path, "ready", "01020304"});
    (void)kill(server, SIGTERM);
    int status = 0;
    EXPECT_EQ(waitpid(server, &status, 0), server);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(access(link.path.c_str(), F_OK), 0) << "the link outlived the server";
    if (supervised == kUnsupported) {
        GTEST_SKIP() << "seccomp user notification is not available here";
    }
    EXPECT_EQ(supervised, 0);
}

// What the link's name holds before serve starts; made by the case in a scratch folder.
struct ExistingPath {
    const char* name;
    const char* shellCommand;  // makes "$0"
    int status;                // of serve --for 1
    const char* afterwards;    // a shell test of "$0" once serve has ended
};

class NyqSimServeLink : public ::testing::TestWithParam<ExistingPath> {};

// Only a link nyq-sim itself leaves behind (to a pty) is replaced: whatever else the user named is
// left as it was, and serve fails.
TEST_P(NyqSimServeLink, ReplacesOnlyALinkToAPty) {
    const ScratchFile path("serve_existing");
    const std::string shell = "/bin/sh";
    ASSERT_EQ(ExitStatusOf({shell, "-c", GetParam().shellCommand, path.path}), 0);
    EXPECT_EQ(ExitStatusOf({NYQ_SIM_PATH, "serve", "--link", path.path, "--for", "1"}), GetParam().status);
    EXPECT_EQ(ExitStatusOf({shell, "-c", GetParam().afterwards, path.path}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NyqSimServeLink,
    ::testing::Values(
        ExistingPath{"Nothing", "true", 0, "! test -e \"$0\" && ! test -L \"$0\""},
        ExistingPath{"StaleLinkToAPty", "ln -s /dev/pts/nyq-gone \"$0\"", 0, "! test -L \"$0\""},
        ExistingPath{"RegularFile", "echo important >\"$0\"", 1, "test \"$(cat \"$0\")\" = important"},
        ExistingPath{"Directory", "mkdir \"$0\"", 1, "test -d \"$0\""},
        ExistingPath{"Fifo", "mkfifo \"$0\"", 1, "test -p \"$0\""},
        ExistingPath{"LinkToAFile", "ln -s /etc/hostname \"$0\"", 1,
                     "test \"$(readlink \"$0\")\" = /etc/hostname"}),
    [](const ::testing::TestParamInfo<ExistingPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nyq
