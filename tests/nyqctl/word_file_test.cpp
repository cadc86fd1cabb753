// SPDX-License-Identifier: MIT
// The configuration-word files that `config set` and `ps2 config set` read: a FIFO without a writer, a
// device and a huge sparse file are refused at once from what they are, never waited on or read whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

constexpr off_t kHugeSize = off_t{3} << 30;

struct WordFileCase {
    const char* name;
    std::vector<std::string> command;  // before the file
    std::string file;                  // a name under the test's folder, or an absolute path
    int exitStatus;
    std::string reason;  // part of the message on standard error
};

std::ostream& operator<<(std::ostream& out, const WordFileCase& c) {
    return out << c.name;
}

class WordFile : public ::testing::TestWithParam<WordFileCase> {
  protected:
    static void SetUpTestSuite() {
        const std::string fifo = TemporaryPath("word-fifo");
        (void)unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // A sparse file far larger than a word: only its size is looked at.
        const std::string huge = TemporaryPath("word-huge.bin");
        std::ofstream{huge, std::ios::binary | std::ios::trunc};
        ASSERT_EQ(truncate(huge.c_str(), kHugeSize), 0);
    }
};

TEST_P(WordFile, IsRefusedFromWhatItIs) {
    const WordFileCase& c = GetParam();
    std::vector<std::string> arguments = c.command;
    arguments.push_back(c.file[0] == '/' ? c.file : TemporaryPath(c.file));
    const ToolRun run = RunTool(kNyqctlPath, arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errorText;
    EXPECT_NE(run.errorText.find(c.reason), std::string::npos) << run.errorText;
}

const WordFileCase kWordFileCases[] = {
    {"fifo", {"--sim", "config", "set"}, "word-fifo", 4, "is not a regular file"},
    {"ps2_fifo", {"--sim", "ps2", "config", "set"}, "word-fifo", 4, "is not a regular file"},
    {"device", {"--sim", "config", "set"}, "/dev/zero", 4, "is not a regular file"},
    {"huge_sparse_file", {"--sim", "config", "set"}, "word-huge.bin", 2, "holds 3221225472 bytes, not 128"},
};

INSTANTIATE_TEST_SUITE_P(Files, WordFile, ::testing::ValuesIn(kWordFileCases), CaseName());

}  // namespace
}  // namespace nyq::testing
