// SPDX-License-Identifier: MIT
// NYQControlPS2 command 3: a binary image file sent record by record to the reader behind the
// simulated keyboard controller, with its progress reports, its refusals and the limits that keep a
// broken image or a reader that refuses for ever from holding the host.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "firmware/firmware_build_settings.h"
#include "firmware_fixture.h"
#include "firmware_images.h"
#include "ps2/ps2_download_progress.h"
#include "support/ps2_channel.h"

namespace nyq::testing {
namespace {

class Ps2Firmware : public Ps2Channel {
  protected:
    // Runs command 3 on `path` (null stays null); true when it returned 1.
    bool Download(const char* path, bool withCallback = true) {
        log.reports.clear();
        request.filePath = path;
        request.fileFormat = NYQ_FIRMWARE_HEX;  // ignored: the file is always a binary image
        request.progressCallback = withCallback ? &ProgressLog::Record : nullptr;
        request.progressParam = reinterpret_cast<NYQParam>(&log);
        return Control(NYQ_PS2_DOWNLOAD_FIRMWARE, &request, nullptr) == 1;
    }
    bool Download(const std::string& path, bool withCallback = true) {
        return Download(path.c_str(), withCallback);
    }
    std::string Write(const std::vector<uint8_t>& image) const {
        const std::string path = FirmwareBench::TempPath("image.bin");
        EXPECT_TRUE(sim::WriteFirmwareFile(path, image)) << path;
        return path;
    }
    // What went to the controller after the E4h command.
    std::vector<uint8_t> SentAfterCommand() const {
        const std::vector<uint8_t> bytes = controller->DataPortBytes();
        return {bytes.begin() + std::min<size_t>(5, bytes.size()), bytes.end()};
    }

    ProgressLog log;
    FirmwareRequest request{};
};

std::vector<uint8_t> SingleRecordImage() {
    return sim::BinaryRecord({1, 2, 3, 4, 5, 6, 7, 8}, firmware::kImageMask);  // 10 bytes
}

TEST_F(Ps2Firmware, SingleRecordImageReportsTheWholeSequence) {
    const std::vector<uint8_t> image = SingleRecordImage();
    ASSERT_EQ(image.size(), 10u);
    ASSERT_TRUE(Download(Write(image)));
    EXPECT_EQ(log.reports, (std::vector<int>{0, 2, 4, 6, 10, 98, 99, 100}));
    EXPECT_EQ(Reader().ImageTaken(), image);
    EXPECT_EQ(SentAfterCommand(), image);
    EXPECT_EQ(controller->DataPortBytes()[0], 0xE4);
}

TEST_F(Ps2Firmware, RecordsGoOutAsStoredWithOneReportEach) {
    sim::BinaryFirmwareOptions options;
    options.records = 4;
    options.recordLength = 16;
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware(options);
    ASSERT_TRUE(Download(Write(image)));
    EXPECT_EQ(log.reports, (std::vector<int>{0, 2, 4, 6, 10, 32, 54, 76, 98, 99, 100}));
    EXPECT_EQ(Reader().ImageTaken(), image);
    EXPECT_EQ(Reader().RecordsReceived().size(), 4u);
    EXPECT_EQ(controller->BytesWrittenWhileFull(), 0);
}

TEST_F(Ps2Firmware, NullCallbackMakesTheSameExchangeWithoutReports) {
    const std::vector<uint8_t> image = SingleRecordImage();
    ASSERT_TRUE(Download(Write(image), false));
    EXPECT_TRUE(log.reports.empty());
    EXPECT_EQ(Reader().ImageTaken(), image);
}

TEST_F(Ps2Firmware, RefusedRecordIsSentAgainUntilTaken) {
    Behaviour().refusalsPerRecord = 3;
    const std::vector<uint8_t> image = SingleRecordImage();
    ASSERT_TRUE(Download(Write(image)));
    EXPECT_EQ(Reader().RecordsReceived().size(), 4u);
    EXPECT_EQ(Reader().RecordsTaken().size(), 1u);
    EXPECT_EQ(log.reports, (std::vector<int>{0, 2, 4, 6, 10, 98, 99, 100}));
}

// A reader that refuses one record for ever would hold the host for ever: the resends are capped as
// the RS232 download caps its restarts.
TEST_F(Ps2Firmware, RecordRefusedForEverEndsTheDownload) {
    Behaviour().refusalsPerRecord = sim::Ps2ReaderBehaviour::kForever;
    EXPECT_FALSE(Download(Write(SingleRecordImage())));
    EXPECT_EQ(Reader().RecordsReceived().size(), 1u + 100u);
    EXPECT_EQ(log.reports, (std::vector<int>{0, 2, 4, 6, 10}));
}

struct FileCase {
    const char* name;
    std::vector<uint8_t> image;  // empty: no file at all
    std::vector<int> reports;
};

class Ps2FirmwareFiles : public Ps2Firmware, public ::testing::WithParamInterface<FileCase> {};

TEST_P(Ps2FirmwareFiles, AreRefusedAfterTheCommandWentOut) {
    const std::string path =
        GetParam().image.empty() ? FirmwareBench::TempPath("missing.bin") : Write(GetParam().image);
    EXPECT_FALSE(Download(path));
    EXPECT_EQ(log.reports, GetParam().reports);
    EXPECT_EQ(controller->DataPortBytes(), (std::vector<uint8_t>{0xE4, 0xC1, 0xC2, 0xC3, 0xC4}));
}

INSTANTIATE_TEST_SUITE_P(Images, Ps2FirmwareFiles,
                         ::testing::Values(FileCase{"NineBytes", std::vector<uint8_t>(9, 0x5A), {0}},
                                           FileCase{"Missing", {}, {0}}),
                         CaseName{});

TEST_F(Ps2Firmware, NullPathReportsOnlyTheStart) {
    EXPECT_FALSE(Download(static_cast<const char*>(nullptr)));
    EXPECT_EQ(log.reports, std::vector<int>{0});
}

// Broken images: only bytes of the image ever go out, and the download ends instead of looping.
TEST_F(Ps2Firmware, RecordOfLengthZeroEndsTheDownloadBeforeItIsSent) {
    std::vector<uint8_t> image = SingleRecordImage();
    image.push_back(firmware::kImageMask);  // a length byte that gives 0
    image.push_back(0x00);
    EXPECT_FALSE(Download(Write(image)));
    EXPECT_EQ(SentAfterCommand(), SingleRecordImage());
    EXPECT_EQ(log.reports, (std::vector<int>{0, 2, 4, 6, 10, 10 + 10 * 88 / 12}));
}

TEST_F(Ps2Firmware, RecordPastTheEndEndsTheDownloadBeforeItIsSent) {
    std::vector<uint8_t> image = SingleRecordImage();
    image.push_back(static_cast<uint8_t>(5 ^ firmware::kImageMask));  // 5 bytes, 3 left
    image.push_back(0x01);
    image.push_back(0x02);
    EXPECT_FALSE(Download(Write(image)));
    EXPECT_EQ(SentAfterCommand(), SingleRecordImage());
}

TEST_F(Ps2Firmware, ReaderThatIsNotReadyOrAnswersWronglyFailsIt) {
    const struct {
        uint8_t readyAnswer;
        uint8_t recordAnswer;
        bool silent;
        std::vector<int> reports;
    } kCases[] = {
        {'0', '1', false, {0, 2, 4, 6}},
        {'1', '7', false, {0, 2, 4, 6, 10}},
        {'1', '1', true, {0, 2, 4, 6}},
    };
    const std::string path = Write(SingleRecordImage());
    for (const auto& c : kCases) {
        Behaviour().readyAnswer = c.readyAnswer;
        Behaviour().recordAnswer = c.recordAnswer;
        Behaviour().silent = c.silent;
        EXPECT_FALSE(Download(path)) << c.readyAnswer << c.recordAnswer;
        EXPECT_EQ(log.reports, c.reports) << c.readyAnswer << c.recordAnswer;
    }
}

TEST(Ps2FirmwareProgress, StaysInRangeForImagesOfAnySize) {
    const struct {
        uint64_t position;
        uint64_t size;
        int percent;
    } kCases[] = {
        {0, 10, 10},
        {10, 10, 98},
        {16, 64, 32},
        {1, 3, 39},
        // Where 32-bit arithmetic still holds, the same values as it gives.
        {24000000, 24400000, 10 + static_cast<int>(24000000LL * 88 / 24400000)},
        // Beyond it, where position * 88 would overflow 32 bits.
        {100000000, 200000000, 54},
        {200000000, 200000000, 98},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 98},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ps2::RecordProgress(static_cast<size_t>(c.position), static_cast<size_t>(c.size)),
                  c.percent)
            << c.position << "/" << c.size;
    }
}

}  // namespace
}  // namespace nyq::testing
