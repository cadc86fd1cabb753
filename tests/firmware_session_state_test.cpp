// SPDX-License-Identifier: MIT
// What a firmware download does to the session around it: the watcher's `listening` flag cleared while
// it runs and put back after it, and the port's timeouts put back on every exit, also when they could
// not be read at the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware_fixture.h"

namespace nyq {
namespace {

using sim::FirmwareFormat;

void NYQ_CALLBACK IgnoreCardEvent(NYQHandle /*reader*/, int /*event*/, NYQParam /*param*/) {}

class DownloadSessionState : public ::testing::Test {
  protected:
    DownloadSessionState() : bench(FirmwareFormat::kHex) {}

    std::string ValidFile() {
        return bench.WriteFile("valid.hex", sim::MakeHexFirmware(sim::HexFirmwareOptions{}));
    }

    testing::FirmwareBench bench;
};

TEST_F(DownloadSessionState, ListeningIsClearedDuringTheDownloadAndBackAfterEveryExit) {
    ASSERT_EQ(NYQRegisterISR(bench.reader.Handle(), &IgnoreCardEvent, 0), 1);
    ASSERT_TRUE(bench.reader.sim.Session().IsListening());
    const std::string valid = ValidFile();
    const std::string refused = bench.WriteFile("refused.hex", std::string(":00000001FF\n"));

    struct Case {
        const char* name;
        const std::string* path;
        sim::StartFault startFault;
        bool succeeds;
    };
    const Case cases[] = {
        {"success", &valid, sim::StartFault::kNone, true},
        {"refused file", &refused, sim::StartFault::kNone, false},
        {"silent start", &valid, sim::StartFault::kSilent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.receiver.SetStartFault(c.startFault);
        bench.receiver.LeaveAfter(11);
        EXPECT_EQ(bench.Download(*c.path, NYQ_FIRMWARE_HEX), c.succeeds);
        EXPECT_TRUE(bench.reader.sim.Session().IsListening());
        bench.ExpectSessionAsBefore();
    }
    NYQUnRegisterISR(bench.reader.Handle());
}

TEST_F(DownloadSessionState, WatcherStopsProbingFromTheFirstReport) {
    ASSERT_EQ(NYQRegisterISR(bench.reader.Handle(), &IgnoreCardEvent, 0), 1);
    const std::string path = ValidFile();
    struct Seen {
        CNYQ* session;
        std::vector<bool> listening;
    } seen{&bench.reader.sim.Session(), {}};
    bench.request = FirmwareRequest{};
    bench.request.filePath = path.c_str();
    bench.request.progressParam = reinterpret_cast<NYQParam>(&seen);
    bench.request.progressCallback = [](int /*percent*/, NYQParam param) {
        auto* s = reinterpret_cast<Seen*>(param);  // NOLINT(performance-no-int-to-ptr)
        s->listening.push_back(s->session->IsListening());
    };
    ASSERT_EQ(bench.Run(&bench.request), 1);
    ASSERT_FALSE(seen.listening.empty());
    for (const bool listening : seen.listening) {
        EXPECT_FALSE(listening);
    }
    EXPECT_TRUE(bench.reader.sim.Session().IsListening());
    NYQUnRegisterISR(bench.reader.Handle());
}

TEST_F(DownloadSessionState, TimeoutsThatCannotBeReadComeBackAsThoseOfAFreshSession) {
    const std::string path = ValidFile();
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "success" : "failure");
        sim::LineFaults faults;
        faults.failGetTimeouts = true;
        bench.reader.sim.line->SetFaults(faults);
        bench.receiver.SetStartFault(succeeds ? sim::StartFault::kNone : sim::StartFault::kWrongLrc);
        bench.receiver.LeaveAfter(11);
        EXPECT_EQ(bench.Download(path, NYQ_FIRMWARE_HEX), succeeds);
        bench.reader.sim.line->SetFaults(sim::LineFaults{});
        const platform::CommTimeouts after = bench.reader.sim.line->Timeouts();
        EXPECT_EQ(after.writeTotalTimeoutMultiplier, 400U);
        EXPECT_EQ(after.writeTotalTimeoutConstant, 1000U);
        EXPECT_EQ(after.readIntervalTimeout, 500U);
        EXPECT_EQ(after.readTotalTimeoutMultiplier, 500U);
        EXPECT_EQ(after.readTotalTimeoutConstant, 1000U);
    }
}

// Timeouts that cannot be set for the records, or put back at the end, make the download a failure
// rather than a success that leaves the port on terms the host never set.
TEST(DownloadTimeouts, ThatCannotBeSetFailTheDownload) {
    struct Case {
        const char* name;
        int failFromReport;  // the line refuses timeouts from this report on
    };
    const Case cases[] = {{"record timeouts", 15}, {"final restore", 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bench each: a download that fails midway leaves the reader in download mode.
        testing::FirmwareBench bench(FirmwareFormat::kHex);
        const std::string path =
            bench.WriteFile("valid.hex", sim::MakeHexFirmware(sim::HexFirmwareOptions{}));
        struct Trigger {
            sim::SimSerialLine* line;
            int fromReport;
        } trigger{bench.reader.sim.line.get(), c.failFromReport};
        bench.request = FirmwareRequest{};
        bench.request.filePath = path.c_str();
        bench.request.progressParam = reinterpret_cast<NYQParam>(&trigger);
        bench.request.progressCallback = [](int percent, NYQParam param) {
            auto* t = reinterpret_cast<Trigger*>(param);  // NOLINT(performance-no-int-to-ptr)
            if (percent == t->fromReport) {
                sim::LineFaults faults;
                faults.failSetTimeouts = true;
                t->line->SetFaults(faults);
            }
        };
        bench.receiver.LeaveAfter(11);
        NYQSetLastError(bench.reader.Handle(), NYQ_OK);
        EXPECT_EQ(bench.Run(&bench.request), 0);
        EXPECT_EQ(NYQGetLastError(bench.reader.Handle()), NYQ_ERR_GENERAL);
        bench.reader.sim.line->SetFaults(sim::LineFaults{});
    }
}

}  // namespace
}  // namespace nyq
