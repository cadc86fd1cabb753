// SPDX-License-Identifier: MIT
// Downloads of Intel HEX firmware files through NYQControl code 17: what reaches the reader, the progress
// reports, restarts, and the acknowledgements that keep a transfer going or end it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "firmware/firmware_download.h"
#include "firmware_fixture.h"
#include "support/case_names.h"

namespace nyq {
namespace {

using sim::FirmwareFormat;
using sim::Reply;
using testing::Concat;
using testing::StartReports;
using testing::WholeStepReports;

// Fixture for downloads to a simulated reader that takes Intel HEX. A test writes a file, scripts
// the receiver before the download (where it leaves, restarts or answers badly), runs the
// download, then compares the bytes sent, the progress reports and the session's error code.
// Download collects the reports in bench.reports; a test that needs a callback of its own fills
// bench.request and calls Run instead.
class HexDownload : public ::testing::Test {
  protected:
    HexDownload() : bench(FirmwareFormat::kHex) {}

    // A valid file of `records` records in all: the two markers, data records and the end record.
    static std::string FileOf(size_t records, bool crlf = false) {
        sim::HexFirmwareOptions options;
        // records must be 3 or more: the subtraction is unsigned, so a smaller value would wrap
        // round to a huge count. FileOf(12) asks for 9 data records.
        options.dataRecords = records - 3;
        options.crlf = crlf;
        return sim::MakeHexFirmware(options);
    }

    // googletest builds a new fixture object for each test, so receiver scripts and reports carry
    // over only between the cases of a loop inside one test.
    testing::FirmwareBench bench;
};

TEST_F(HexDownload, SendsEveryRecordVerbatimWithLfAndCrLfLineEnds) {
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        const std::string text = FileOf(12, crlf);
        const std::string path = bench.WriteFile(crlf ? "crlf.hex" : "lf.hex", text);
        // The receiver leaves download mode with the twelfth and last record, so that the second
        // pass of the loop can start a download again.
        bench.receiver.LeaveAfter(12);
        ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
        // Sent() holds the start command as well as the records, Image() the records alone. The
        // file's line ends appear in neither.
        EXPECT_EQ(bench.Sent(), testing::HexWireBytesOf(text));
        EXPECT_EQ(bench.receiver.Image(), testing::BytesOf(sim::JoinedHexRecords(text)));
        EXPECT_EQ(bench.receiver.Records().size(), 12U);
        EXPECT_EQ(bench.Error(), NYQ_OK);
        bench.ExpectSessionAsBefore();
    }
}

TEST_F(HexDownload, AcceptsOtherSeparatorsNoEndRecordAndRecordsAfterTheEnd) {
    const std::vector<std::string> markers = sim::HexMarkerRecords();
    // The bytes 03 02 00 00 01 02 03 add up to 0Bh, so the check byte is F5h. The lower-case case
    // below spells this same record with f5.
    const std::string data = sim::HexRecord(0x0200, 0x00, {0x01, 0x02, 0x03});
    const std::string upperEnd = ":00000001FF";
    struct Case {
        const char* name;
        std::string text;
        // Counts records, not lines: the first case has two markers, one data record and the end
        // record, so 4, and its blank line adds nothing.
        size_t records;
    };
    // Both marker records are in each case because the file test refuses a file without them. The
    // end record is not required, and where it comes early the records behind it are still sent.
    const Case cases[] = {
        {"blanks and tabs", "  " + markers[0] + "\t" + markers[1] + " " + data + "\n\n" + upperEnd, 4},
        {"no end record", markers[0] + "\n" + markers[1] + "\n" + data + "\n", 3},
        {"records after the end", markers[0] + "\n" + upperEnd + "\n" + markers[1] + "\n" + data, 4},
        {"lower-case data digits", markers[0] + "\n" + markers[1] + "\n" + ":03020000010203f5\n", 3},
        {"no final line end", markers[0] + "\r\n" + markers[1], 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = bench.WriteFile("file.hex", c.text);
        bench.receiver.LeaveAfter(c.records);
        ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
        EXPECT_EQ(bench.Sent(), testing::HexWireBytesOf(c.text));
        EXPECT_EQ(bench.receiver.Records().size(), c.records);
        bench.ExpectSessionAsBefore();
    }
}

// The records share the 83 points from 15 to 98, so 83 of them add exactly 1 each. The 98 in the
// tail is a report of its own after the last record, which has already reported 98.
TEST_F(HexDownload, EightyThreeRecordsRiseByOnePercentEach) {
    const std::string path = bench.WriteFile("n83.hex", FileOf(83));
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
    EXPECT_EQ(bench.reports, Concat(Concat(StartReports(), WholeStepReports(83)), std::vector<int>{98, 100}));
}

TEST_F(HexDownload, ProgressIsASinglePrecisionSumTruncated) {
    // 83 / N stored in single precision and added up in single precision: for three records the sum
    // stops just below 98, for ten just above it, where double precision would give 98 and 97.
    struct Case {
        size_t records;
        std::vector<int> recordReports;
    };
    // Three records add 27.67 each: 15 + 27.67 = 42.67 reports 42, and 70.33 reports 70. Ten
    // records add 8.3 each: 23.3 reports 23, and 31.6 reports 31. Rounding to nearest would give
    // 43 and 32 instead.
    const Case cases[] = {
        {3, {42, 70, 97}},
        {10, {23, 31, 39, 48, 56, 64, 73, 81, 89, 98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const std::string path = bench.WriteFile("sum.hex", FileOf(c.records));
        bench.receiver.LeaveAfter(c.records);
        ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
        EXPECT_EQ(bench.reports, Concat(Concat(StartReports(), c.recordReports), std::vector<int>{98, 100}));
    }
}

TEST_F(HexDownload, StartUsesTheHostsTimeoutsAndRecordsTheRecordTimeouts) {
    const std::string path = bench.WriteFile("timeouts.hex", FileOf(4));
    struct Seen {
        sim::SimSerialLine* line;
        std::vector<platform::CommTimeouts> atReport;
    } seen{bench.reader.sim.line.get(), {}};
    // fileFormat keeps its initial value here, and the file is downloaded as Intel HEX all the
    // same.
    bench.request = FirmwareRequest{};
    bench.request.filePath = path.c_str();
    // The lambda below has to convert to a plain function pointer, so it captures nothing and
    // reaches its state through this address. seen must therefore outlive Run.
    bench.request.progressParam = reinterpret_cast<NYQParam>(&seen);
    bench.request.progressCallback = [](int /*percent*/, NYQParam param) {
        auto* s = reinterpret_cast<Seen*>(param);  // NOLINT(performance-no-int-to-ptr)
        s->atReport.push_back(s->line->Timeouts());
    };
    // Read before the run, since the download changes the line's timeouts and must put these
    // values back.
    const platform::CommTimeouts host = bench.reader.sim.line->Timeouts();
    ASSERT_EQ(bench.Run(&bench.request), 1);
    // Reports 0 to 15, then one per record, then 98 and 100.
    ASSERT_EQ(seen.atReport.size(), StartReports().size() + 4 + 2);
    // Read interval, read per byte, read constant, write per byte, write constant.
    const platform::CommTimeouts record{200, 200, 7000, 200, 1000};
    for (size_t i = 0; i < seen.atReport.size(); ++i) {
        SCOPED_TRACE(i);
        // The report of 15 still comes under the host's timeouts, and the closing 98 and 100 still
        // come under the record timeouts. The host's values return only after the report of 100.
        EXPECT_TRUE(testing::SameTimeouts(seen.atReport[i], i < StartReports().size() ? host : record));
    }
    EXPECT_TRUE(testing::SameTimeouts(bench.reader.sim.line->Timeouts(), host));
}

TEST_F(HexDownload, RestartAfterTheThirdRecordReportsFifteenAndSendsTheFileAgain) {
    const std::string text = FileOf(83);
    const std::string path = bench.WriteFile("restart.hex", text);
    // The restart reply takes the place of the third record's acknowledgement. Records 1 and 2
    // report 16 and 17, and the third reports no 18 before progress falls back to 15.
    bench.receiver.RestartAfter(3, Reply::kRestart15);
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
    EXPECT_EQ(bench.reports,
              Concat(Concat(Concat(StartReports(), std::vector<int>{16, 17, 15}), WholeStepReports(83)),
                     std::vector<int>{98, 100}));
    EXPECT_EQ(bench.receiver.Restarts(), 1);
    // 3 records before the restart and all 83 after it make 86, while the image checked next holds
    // the file just once.
    EXPECT_EQ(bench.receiver.RecordsReceived(), 86U);
    EXPECT_EQ(bench.receiver.Image(), testing::BytesOf(sim::JoinedHexRecords(text)));
    const std::string records = sim::JoinedHexRecords(text);
    const std::vector<std::string> tokens = sim::HexTokens(text);
    const std::string firstThree = tokens[0] + tokens[1] + tokens[2];
    // The start command is expected once: a restart repeats the records from the first one on, but
    // not the command.
    std::vector<uint8_t> expected = testing::DownloadStartCommand();
    expected.insert(expected.end(), firstThree.begin(), firstThree.end());
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(bench.Sent(), expected);
}

TEST_F(HexDownload, RunsWithoutAReadinessTest) {
    const std::string text = FileOf(5);
    const std::string path = bench.WriteFile("cts-off.hex", text);
    bench.reader.sim.line->SetCts(false);
    const bool done = bench.Download(path, NYQ_FIRMWARE_HEX);
    // Put back before the assertion, which leaves the test at once when it fails and would skip
    // this line.
    bench.reader.sim.line->SetCts(true);
    ASSERT_TRUE(done);
    EXPECT_EQ(bench.Sent(), testing::HexWireBytesOf(text));
    EXPECT_EQ(bench.Error(), NYQ_OK);
    bench.ExpectSessionAsBefore();
}

TEST_F(HexDownload, NullProgressCallbackDownloadsTheSame) {
    const std::string text = FileOf(5);
    const std::string path = bench.WriteFile("quiet.hex", text);
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX, /*withCallback=*/false));
    EXPECT_TRUE(bench.reports.empty());
    EXPECT_EQ(bench.Sent(), testing::HexWireBytesOf(text));
}

// Replies to the second record and whether they acknowledge it within the four reads.
struct AcknowledgementCase {
    const char* name;
    // Given in order, one for each read. An empty list leaves the record unanswered.
    std::vector<Reply> replies;
    bool acknowledged;
};

// Adds the case parameter to the HexDownload fixture, so these tests have the same bench and
// FileOf.
class HexAcknowledgement : public HexDownload, public ::testing::WithParamInterface<AcknowledgementCase> {};

TEST_P(HexAcknowledgement, IsTakenWithinFourReadsOrFailsTheDownload) {
    const AcknowledgementCase& c = GetParam();
    const std::string text = FileOf(6);
    const std::string path = bench.WriteFile("ack.hex", text);
    // Only the second record is scripted, so the first is acknowledged as usual and a failure has
    // one good record before it.
    bench.receiver.ScriptReplies(2, c.replies);
    const bool done = bench.Download(path, NYQ_FIRMWARE_HEX);
    EXPECT_EQ(done, c.acknowledged);
    if (c.acknowledged) {
        EXPECT_EQ(bench.Error(), NYQ_OK);
        EXPECT_EQ(bench.receiver.Image(), testing::BytesOf(sim::JoinedHexRecords(text)));
    } else {
        EXPECT_EQ(bench.Error(), NYQ_ERR_BAD_RESPONSE);
        // Reports stop at the last acknowledged record, the first.
        EXPECT_EQ(bench.reports, Concat(StartReports(), std::vector<int>{28}));
        // The second record went out once and was not repeated after the bad replies. With six
        // records each adds 13.83, so the first one's report is 15 + 13.83 = 28.83, cut to 28.
        EXPECT_EQ(bench.receiver.RecordsReceived(), 2U);
    }
    bench.ExpectSessionAsBefore();
}

// ThreeBadThenGood is taken on the fourth and last read. In FourBad the good reply stands fifth,
// after the reads are used up, so it cannot save the download. The last argument generates the
// test name suffixes, which googletest wants unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, HexAcknowledgement,
    ::testing::Values(AcknowledgementCase{"CorruptThenGood", {Reply::kWrongLrc, Reply::kTaken}, true},
                      AcknowledgementCase{"OtherStatusThenGood", {Reply::kOtherStatus, Reply::kTaken}, true},
                      AcknowledgementCase{
                          "ThreeBadThenGood",
                          {Reply::kWrongLrc, Reply::kOtherStatus, Reply::kWrongLrc, Reply::kTaken},
                          true},
                      AcknowledgementCase{"FourBad",
                                          {Reply::kWrongLrc, Reply::kWrongLrc, Reply::kOtherStatus,
                                           Reply::kWrongLrc, Reply::kTaken},
                                          false},
                      AcknowledgementCase{"Dropped", {}, false}),
    testing::CaseName());

TEST_F(HexDownload, UnansweredRecordWaitsFourReadsUnderTheRecordTimeouts) {
    const std::string path = bench.WriteFile("silent.hex", FileOf(4));
    bench.receiver.ScriptReplies(1, {});
    // Time is taken from the bench's simulated clock, the one to use for bounds on the line's
    // waits.
    const uint64_t startUs = bench.reader.sim.clock.NowUs();
    EXPECT_FALSE(bench.Download(path, NYQ_FIRMWARE_HEX));
    // Four reads that get nothing, each ending at the 7000 ms read constant and a few 200 ms per byte,
    // where the host's own timeouts would have given four times 600 ms and a few 500 ms.
    const uint64_t elapsedMs = (bench.reader.sim.clock.NowUs() - startUs) / 1000;
    EXPECT_GE(elapsedMs, 28000U);
    // The upper bound leaves 12000 ms over the four constants, 3000 ms for each read, which is 15
    // bytes at 200 ms.
    EXPECT_LE(elapsedMs, 40000U);
    bench.ExpectSessionAsBefore();
}

TEST_F(HexDownload, RecordNotWrittenWholeFailsWithAGeneralError) {
    const std::string path = bench.WriteFile("short-write.hex", FileOf(4));
    sim::LineFaults faults;
    faults.writeLimit = 5;  // the start command goes out, no record does
    bench.reader.sim.line->SetFaults(faults);
    EXPECT_FALSE(bench.Download(path, NYQ_FIRMWARE_HEX));
    bench.reader.sim.line->SetFaults(sim::LineFaults{});
    // A failed write gives the general error, unlike a missing or bad acknowledgement, which gives
    // NYQ_ERR_BAD_RESPONSE. No record was acknowledged, so the reports end with the start's 15.
    EXPECT_EQ(bench.Error(), NYQ_ERR_GENERAL);
    EXPECT_EQ(bench.reports, StartReports());
    bench.ExpectSessionAsBefore();
}

TEST_F(HexDownload, ReaderThatAlwaysRestartsIsGivenUpOn) {
    const std::string path = bench.WriteFile("restarts.hex", FileOf(3));
    // Scripts one restart more than the download puts up with: kMaxRestarts of them are followed
    // by another attempt, and the next one ends it.
    for (size_t ordinal = 1; ordinal <= firmware::kMaxRestarts + 1; ++ordinal) {
        bench.receiver.RestartAfter(ordinal, Reply::kRestart16);
    }
    EXPECT_FALSE(bench.Download(path, NYQ_FIRMWARE_HEX));
    EXPECT_EQ(bench.Error(), NYQ_ERR_BAD_RESPONSE);
    EXPECT_EQ(bench.receiver.Restarts(), firmware::kMaxRestarts + 1);
    bench.ExpectSessionAsBefore();
}

TEST_F(HexDownload, PortLockIsHeldFromTheStartCommandOnAndFreeAfterwards) {
    const std::string path = bench.WriteFile("lock.hex", FileOf(4));
    struct Probe {
        CNYQ* session;
        std::vector<int> readyAt;  // the quick readiness seen from another thread, per report
    } probe{&bench.reader.sim.Session(), {}};
    bench.request = FirmwareRequest{};
    bench.request.filePath = path.c_str();
    bench.request.fileFormat = NYQ_FIRMWARE_HEX;
    bench.request.progressParam = reinterpret_cast<NYQParam>(&probe);
    bench.request.progressCallback = [](int percent, NYQParam param) {
        auto* p = reinterpret_cast<Probe*>(param);  // NOLINT(performance-no-int-to-ptr)
        if (percent == 2 || percent == 5) {
            int ready = -1;
            // Asked from another thread because the callback runs on the downloading thread, which
            // holds the lock itself. The join works only because the quick form does not wait: the
            // lock stays held until the callback returns. The initial -1 differs from both real
            // answers.
            std::thread other([&] { ready = p->session->IsReady(true); });
            other.join();
            p->readyAt.push_back(ready);
        }
    };
    // The lock is still free at the report of 2 and taken by the report of 5, hence 1 and then 0.
    ASSERT_EQ(bench.Run(&bench.request), 1);
    // CTS is on: not ready can only mean that the port lock was busy.
    EXPECT_EQ(probe.readyAt, (std::vector<int>{1, 0}));
    EXPECT_EQ(bench.StatusFromAnotherThread(), 1);
}

TEST_F(HexDownload, FileRewrittenAfterItsTestIsSentAsTested) {
    const std::string text = FileOf(10);
    const std::vector<std::string> tokens = sim::HexTokens(text);
    std::string damaged = text;
    // Offset 10 is the second digit of the first data byte, after the colon, two length digits,
    // four address digits and two type digits. X is no hexadecimal digit, so the record would fail
    // the file test.
    damaged[damaged.find(tokens[5]) + 10] = 'X';
    std::string withoutMarkers = text;
    // A record has 11 characters besides its data: the colon, length, address, type and check
    // byte. A 43-character marker is thus replaced by a record of (43 - 11) / 2 = 16 zero bytes.
    for (const std::string& marker : sim::HexMarkerRecords()) {
        // The same length, so that the rewrite keeps the file's size and its records' places.
        withoutMarkers.replace(
            withoutMarkers.find(marker), marker.size(),
            sim::HexRecord(0x0100, 0x00, std::vector<uint8_t>((marker.size() - 11) / 2, 0)));
    }
    ASSERT_EQ(withoutMarkers.size(), text.size());
    struct Case {
        const char* name;
        std::string replacement;
    };
    // Each replacement differs from the tested text in another way: same size with other contents,
    // 7 records instead of 10, an eleventh record behind the end, one unreadable digit, or nothing
    // at all.
    const Case cases[] = {
        {"markers rewritten", withoutMarkers},
        {"records lost", text.substr(0, text.find(tokens[7]))},
        {"records added", text + tokens[3] + "\n"},
        {"record damaged", damaged},
        {"emptied", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds what the callback needs: where to write, what to write, and its own list of
        // reports, since this callback replaces the bench's.
        struct Rewrite {
            std::string path;
            std::string replacement;
            std::vector<int> reports;
        } rewrite{bench.WriteFile("changing.hex", text), c.replacement, {}};
        bench.request = FirmwareRequest{};
        bench.request.filePath = rewrite.path.c_str();
        bench.request.progressParam = reinterpret_cast<NYQParam>(&rewrite);
        // The first report comes after the test pass: the file is rewritten in place before a record goes.
        bench.request.progressCallback = [](int percent, NYQParam param) {
            auto* r = reinterpret_cast<Rewrite*>(param);  // NOLINT(performance-no-int-to-ptr)
            if (percent == 0) {
                EXPECT_TRUE(sim::WriteFirmwareFile(r->path, r->replacement));
            }
            r->reports.push_back(percent);
        };
        // Drops what earlier cases sent, so that Sent() below covers this run alone.
        bench.reader.sim.line->ClearHostBytes();
        EXPECT_EQ(bench.Run(&bench.request), 1);
        EXPECT_EQ(rewrite.reports.back(), 100);
        EXPECT_EQ(bench.Sent(), testing::HexWireBytesOf(text)) << "what was tested, never the new content";
        EXPECT_EQ(bench.receiver.RecordsReceived(), tokens.size());
        // A reset takes the reader out of download mode for the next case.
        ASSERT_EQ(NYQControl(bench.reader.Handle(), 27, nullptr, nullptr), 1);
    }
}

}  // namespace
}  // namespace nyq
