// SPDX-License-Identifier: MIT
// Firmware paths that name no regular file, and files above the size limit: each is refused at once,
// before a byte goes to the reader, without blocking on a FIFO that has no writer and without taking
// memory for a file it will not read. And a file rewritten between the test and the transfer: what
// goes out is what was tested.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "firmware/firmware_build_settings.h"
#include "firmware/firmware_file_check.h"
#include "firmware_fixture.h"
#include "support/failing_allocation.h"

namespace nyq {
namespace {

using firmware::FirmwareFault;
using platform::FileKind;

// Long enough for any refusal on a loaded machine, short beside a hang.
constexpr auto kAtOnce = std::chrono::seconds(10);

// A download through NYQControl code 17 on a thread of its own, so that one that blocks fails the test
// instead of hanging it. `unblock` is run if it has not returned in time.
template <typename Unblock>
bool DownloadReturnsAtOnce(testing::FirmwareBench& bench, const std::string& path, int format,
                           Unblock unblock, bool* result) {
    auto download = std::async(std::launch::async, [&] { return bench.Download(path, format); });
    if (download.wait_for(kAtOnce) != std::future_status::ready) {
        unblock();
        *result = download.get();
        return false;
    }
    *result = download.get();
    return true;
}

void ExpectRefusedAtOnce(const std::string& path, FileKind kind) {
    for (const int format : {NYQ_FIRMWARE_HEX, NYQ_FIRMWARE_BIN}) {
        SCOPED_TRACE(format == NYQ_FIRMWARE_BIN ? "binary" : "HEX");
        testing::FirmwareBench bench(format == NYQ_FIRMWARE_BIN ? sim::FirmwareFormat::kBinary
                                                                : sim::FirmwareFormat::kHex);
        bool result = true;
        // A reader of a FIFO that is blocked in its open is let go by a writer that opens it too.
        const bool returned = DownloadReturnsAtOnce(
            bench, path, format,
            [&] {
                const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
                if (writer >= 0) {
                    close(writer);
                }
            },
            &result);
        EXPECT_TRUE(returned) << path << " held the download";
        EXPECT_FALSE(result);
        EXPECT_EQ(bench.Error(), NYQ_ERR_GENERAL);
        EXPECT_TRUE(bench.reports.empty());
        EXPECT_TRUE(bench.Sent().empty());
        bench.ExpectSessionAsBefore();

        const firmware::FirmwareFileCheck check = firmware::CheckFirmwareFile(path.c_str(), format);
        EXPECT_EQ(check.fault, FirmwareFault::kNotRegularFile);
        EXPECT_EQ(check.kind, kind);
    }
}

TEST(FirmwarePath, FifoWithoutAWriterIsRefusedAtOnce) {
    const std::string path = testing::FirmwareBench::TempPath("firmware.fifo");
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    ExpectRefusedAtOnce(path, FileKind::kFifo);
    std::remove(path.c_str());
}

TEST(FirmwarePath, DirectoryIsRefusedAtOnce) {
    ExpectRefusedAtOnce(::testing::TempDir(), FileKind::kDirectory);
}

TEST(FirmwarePath, DevicesAreRefusedAtOnce) {
    for (const char* device : {"/dev/null", "/dev/zero", "/dev/tty"}) {
        SCOPED_TRACE(device);
        struct stat status {};
        if (stat(device, &status) != 0) {
            continue;
        }
        ExpectRefusedAtOnce(device, FileKind::kDevice);
    }
}

TEST(FirmwarePath, SocketIsRefusedAtOnce) {
    // A socket's path must be short: it goes in a fixed field of the address.
    const std::string path = "/tmp/nyq-firmware-" + std::to_string(getpid()) + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    std::remove(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ExpectRefusedAtOnce(path, FileKind::kSocket);
    close(listener);
    std::remove(path.c_str());
}

// A file of `size` bytes that takes no disk space: every byte reads as 0.
std::string SparseFile(const std::string& name, uint64_t size) {
    const std::string path = testing::FirmwareBench::TempPath(name);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0) << std::strerror(errno);
    EXPECT_EQ(ftruncate(file, static_cast<off_t>(size)), 0) << std::strerror(errno);
    close(file);
    return path;
}

TEST(FirmwareFileSize, FileAboveTheLimitIsRefusedFromItsSizeWithoutTakingItsMemory) {
    const uint64_t sizes[] = {firmware::kMaxFirmwareFileSize + 1, uint64_t{2} << 30};
    for (const uint64_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string path = SparseFile("sparse.bin", size);
        for (const int format : {NYQ_FIRMWARE_HEX, NYQ_FIRMWARE_BIN}) {
            firmware::FirmwareFileCheck check;
            {
                // Where the allocator can be watched, any buffer of the file's size would be refused:
                // the check would then say kNoMemory, not kTooLarge.
                const testing::FailingAllocations noLargeBuffers(1 << 20);
                check = firmware::CheckFirmwareFile(path.c_str(), format);
            }
            EXPECT_EQ(check.fault, FirmwareFault::kTooLarge);
            EXPECT_EQ(check.fileSize, size);

            testing::FirmwareBench bench(format == NYQ_FIRMWARE_BIN ? sim::FirmwareFormat::kBinary
                                                                    : sim::FirmwareFormat::kHex);
            EXPECT_FALSE(bench.Download(path, format));
            EXPECT_EQ(bench.Error(), NYQ_ERR_GENERAL);
            EXPECT_TRUE(bench.Sent().empty());
        }
        std::remove(path.c_str());
    }
}

TEST(FirmwareFileSize, FileAtTheLimitIsReadAndJudgedByItsContents) {
    const std::string path = SparseFile("at-limit.bin", firmware::kMaxFirmwareFileSize);
    // Zeros: the first length byte gives the mask's value as the length, and the bytes do not add up.
    const firmware::FirmwareFileCheck image = firmware::CheckFirmwareFile(path.c_str(), NYQ_FIRMWARE_BIN);
    EXPECT_EQ(image.fault,
              firmware::kImageMask == 0 ? FirmwareFault::kImageZeroLength : FirmwareFault::kImageBadChecksum);
    const firmware::FirmwareFileCheck hex = firmware::CheckFirmwareFile(path.c_str(), NYQ_FIRMWARE_HEX);
    EXPECT_EQ(hex.fault, FirmwareFault::kHexRecord);
    std::remove(path.c_str());
}

TEST(FirmwareRewrite, ImageRewrittenAfterItsTestIsSentAsTestedAlsoAfterARestart) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kBinary);
    sim::BinaryFirmwareOptions options;
    options.records = 4;
    options.recordLength = 20;
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware(options);
    options.seed = 7;
    options.recordLength = 10;
    struct Rewrite {
        std::string path;
        std::vector<uint8_t> replacement;
    } rewrite{bench.WriteFile("changing.bin", image), sim::MakeBinaryFirmware(options)};
    bench.receiver.RestartAfter(2, sim::Reply::kRestart15);
    bench.request = FirmwareRequest{};
    bench.request.filePath = rewrite.path.c_str();
    bench.request.fileFormat = NYQ_FIRMWARE_BIN;
    bench.request.progressParam = reinterpret_cast<NYQParam>(&rewrite);
    // Rewritten in place after the test, and again when the reader asks for the image once more.
    bench.request.progressCallback = [](int percent, NYQParam param) {
        auto* r = reinterpret_cast<Rewrite*>(param);  // NOLINT(performance-no-int-to-ptr)
        if (percent == 0 || percent == 15) {
            EXPECT_TRUE(sim::WriteFirmwareFile(r->path, r->replacement));
        }
    };
    bench.reader.sim.line->ClearHostBytes();
    ASSERT_EQ(bench.Run(&bench.request), 1);
    const std::vector<uint8_t> firstTwo(image.begin(), image.begin() + 40);
    EXPECT_EQ(bench.Sent(),
              testing::Concat(testing::Concat(testing::DownloadStartCommand(), firstTwo), image));
    EXPECT_EQ(bench.receiver.Image(), image);
}

}  // namespace
}  // namespace nyq
