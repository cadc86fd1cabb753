// SPDX-License-Identifier: MIT
// Exchanges started from inside a firmware download's progress callback. The callback runs on the
// thread that holds the command lock for the download, so the lock alone would let such an exchange
// in; it is refused instead, and nothing of it reaches a reader that is taking firmware records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware_fixture.h"

namespace nyq {
namespace {

constexpr int kRecords = 8;

struct NestedExchanges {
    NYQHandle reader = nullptr;
    bool done = false;
    std::vector<int> results;
    std::vector<int> codes;
};

void NYQ_CALLBACK ExchangeFromProgress(int percent, NYQParam param) {
    // The host's value is the address of the test's record, as a host passes its own context.
    auto* nested = reinterpret_cast<NestedExchanges*>(param);  // NOLINT(performance-no-int-to-ptr)
    // Past the start: the reader is in download mode and takes every byte as firmware.
    if (nested->done || percent <= testing::StartReports().back()) {
        return;
    }
    nested->done = true;
    uint8_t word[128] = {};
    uint8_t output[8] = {};
    const auto run = [&](int result) {
        nested->results.push_back(result);
        nested->codes.push_back(NYQGetLastError(nested->reader));
        NYQSetLastError(nested->reader, NYQ_OK);
    };
    run(NYQControl(nested->reader, 5, nullptr, output));
    run(NYQControl(nested->reader, 27, nullptr, nullptr));
    run(NYQGetconfigureWordRS232(nested->reader, word));
    run(NYQSetconfigureWordRS232(nested->reader, word));
}

TEST(ExchangeInsideDownload, IsRefusedAndTheDownloadGoesOnUndisturbed) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    sim::HexFirmwareOptions options;
    options.dataRecords = kRecords - 3;
    const std::string text = sim::MakeHexFirmware(options);
    const std::string path = bench.WriteFile("firmware.hex", text);
    bench.receiver.LeaveAfter(kRecords);

    NestedExchanges nested;
    nested.reader = bench.reader.Handle();
    bench.request.filePath = path.c_str();
    bench.request.fileFormat = NYQ_FIRMWARE_HEX;
    bench.request.progressCallback = &ExchangeFromProgress;
    bench.request.progressParam = reinterpret_cast<NYQParam>(&nested);
    bench.reader.sim.line->ClearHostBytes();
    const int resetsBefore = bench.reader.emulator.ResetCount();

    EXPECT_EQ(bench.Run(&bench.request), 1);

    ASSERT_TRUE(nested.done);
    EXPECT_EQ(nested.results, std::vector<int>(4, 0));
    EXPECT_EQ(nested.codes, std::vector<int>(4, NYQ_ERR_GENERAL));
    // Only the start command and the file's records went out, and RTS was never pulled low.
    EXPECT_EQ(bench.Sent(), testing::HexWireBytesOf(text));
    EXPECT_EQ(bench.receiver.Records().size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(bench.reader.emulator.ResetCount(), resetsBefore);
    EXPECT_EQ(bench.Error(), NYQ_OK);

    // Outside the callback the same exchanges run as usual.
    uint8_t output[8] = {};
    EXPECT_EQ(NYQControl(bench.reader.Handle(), 5, nullptr, output), 1);
}

}  // namespace
}  // namespace nyq
