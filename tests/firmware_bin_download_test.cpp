// SPDX-License-Identifier: MIT
// Downloads of binary firmware images through NYQControl code 17: records sent as stored, the progress
// of a one-record image, restarts, and requests that name a binary image whatever the file is called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/firmware_request_download.h"
#include "firmware_fixture.h"

namespace nyq {
namespace {

using sim::FirmwareFormat;
using sim::Reply;
using testing::Concat;
using testing::StartReports;

std::vector<uint8_t> WireBytesOf(const std::vector<uint8_t>& image) {
    return Concat(testing::DownloadStartCommand(), image);
}

class BinDownload : public ::testing::Test {
  protected:
    BinDownload() : bench(FirmwareFormat::kBinary) {}

    static std::vector<uint8_t> ImageOf(size_t records, size_t recordLength, uint32_t seed = 1) {
        sim::BinaryFirmwareOptions options;
        options.records = records;
        options.recordLength = recordLength;
        options.seed = seed;
        return sim::MakeBinaryFirmware(options);
    }

    testing::FirmwareBench bench;
};

TEST_F(BinDownload, SendsTheImageByteForByteRecordByRecord) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        size_t records;
    };
    const std::vector<uint8_t> mixed = Concat(Concat(ImageOf(1, 2), ImageOf(2, 255, 3)), ImageOf(3, 7, 4));
    const Case cases[] = {
        {"ten bytes", ImageOf(1, 10), 1},
        {"records of 16", ImageOf(20, 16), 20},
        {"lengths 2, 255 and 7", mixed, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = bench.WriteFile("image.bin", c.image);
        bench.receiver.LeaveAfter(c.records);
        ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_BIN));
        EXPECT_EQ(bench.Sent(), WireBytesOf(c.image));
        EXPECT_EQ(bench.receiver.Image(), c.image);
        EXPECT_EQ(bench.receiver.Records().size(), c.records);
        EXPECT_EQ(bench.Error(), NYQ_OK);
        bench.ExpectSessionAsBefore();
    }
}

TEST_F(BinDownload, SingleRecordOfTwelveBytesReportsNinetyEightTwice) {
    const std::string path = bench.WriteFile("one.bin", ImageOf(1, 12));
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_BIN));
    EXPECT_EQ(bench.reports, Concat(StartReports(), std::vector<int>{98, 98, 100}));
}

TEST_F(BinDownload, RestartAfterTheSecondRecordSendsTheImageAgainFromItsStart) {
    const std::vector<uint8_t> image = ImageOf(4, 20);
    const std::string path = bench.WriteFile("restart.bin", image);
    bench.receiver.RestartAfter(2, Reply::kRestart16);
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_BIN));
    // 83 / 4 = 20.75 per record: 35, then 15 again, then 35, 56, 77, 98.
    EXPECT_EQ(bench.reports, Concat(StartReports(), std::vector<int>{35, 15, 35, 56, 77, 98, 98, 100}));
    EXPECT_EQ(bench.Sent(),
              WireBytesOf(Concat(std::vector<uint8_t>(image.begin(), image.begin() + 40), image)));
    EXPECT_EQ(bench.receiver.Image(), image);
}

TEST_F(BinDownload, FormatOneGoesToTheBinaryDownloadWhateverTheFileIsCalled) {
    const std::vector<uint8_t> image = ImageOf(3, 30);
    const std::string path = bench.WriteFile("named-like.hex", image);
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_BIN));
    EXPECT_EQ(bench.receiver.Image(), image);
}

TEST_F(BinDownload, TheRequestsDownloadHandsFormatOneToTheBinaryDownload) {
    const std::vector<uint8_t> image = ImageOf(2, 12);
    const std::string path = bench.WriteFile("direct.bin", image);
    FirmwareRequest request{};
    request.filePath = path.c_str();
    request.fileFormat = NYQ_FIRMWARE_BIN;
    EXPECT_TRUE(firmware::DownloadFirmware(bench.reader.sim.Session().Link(), &request));
    EXPECT_EQ(bench.receiver.Image(), image);
}

TEST_F(BinDownload, CorruptedAcknowledgementFollowedByAGoodOneKeepsTheTransferGoing) {
    const std::vector<uint8_t> image = ImageOf(3, 12);
    const std::string path = bench.WriteFile("ack.bin", image);
    bench.receiver.ScriptReplies(3, {Reply::kShort, Reply::kTaken});
    // A three-byte answer leaves the reads misaligned: the first takes it and half the good answer, the
    // second the other half, and the last two get nothing.
    EXPECT_FALSE(bench.Download(path, NYQ_FIRMWARE_BIN));
    EXPECT_EQ(bench.Error(), NYQ_ERR_BAD_RESPONSE);

    // A reset takes the reader out of download mode for the next try.
    ASSERT_EQ(NYQControl(bench.reader.Handle(), 27, nullptr, nullptr), 1);
    bench.receiver.ScriptReplies(3, {Reply::kWrongLrc, Reply::kTaken});
    EXPECT_TRUE(bench.Download(path, NYQ_FIRMWARE_BIN));
    EXPECT_EQ(bench.receiver.Image(), image);
}

}  // namespace
}  // namespace nyq
