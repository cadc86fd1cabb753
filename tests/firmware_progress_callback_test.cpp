// A progress callback runs on the host's thread in the middle of a download, with the session's locks
// held: calls from there that would free the session or stop its watcher are refused, and the
// download carries on.
#include <gtest/gtest.h>

#include <string>

#include "firmware_fixture.h"

namespace nyq {
namespace {

struct CallsFromProgress {
    NYQHandle reader = nullptr;
    int reports = 0;
    int closeResults = 0;  // sum of what NYQClose returned from inside the callback
    int lastReport = -1;
};

void NYQ_CALLBACK CloseAndUnregisterFromProgress(int percent, NYQParam param) {
    auto* calls = reinterpret_cast<CallsFromProgress*>(param);
    ++calls->reports;
    calls->lastReport = percent;
    NYQUnRegisterISR(calls->reader);
    calls->closeResults += NYQClose(calls->reader);
}

void NYQ_CALLBACK IgnoreEvents(NYQHandle /*reader*/, int /*event*/, NYQParam /*param*/) {}

TEST(ProgressCallback, CloseAndUnregisterFromInsideAreRefusedAndTheDownloadCompletes) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    NYQHandle reader = bench.reader.Handle();
    ASSERT_EQ(NYQRegisterISR(reader, IgnoreEvents, 0), 1);
    sim::HexFirmwareOptions options;
    options.dataRecords = 5;
    const std::string text = sim::MakeHexFirmware(options);
    const std::string path = bench.WriteFile("firmware.hex", text);

    bench.receiver.LeaveAfter(8);  // the reader leaves download mode with the last record
    CallsFromProgress calls;
    calls.reader = reader;
    FirmwareRequest request{path.c_str(), NYQ_FIRMWARE_HEX, CloseAndUnregisterFromProgress,
                            reinterpret_cast<NYQParam>(&calls)};
    EXPECT_EQ(NYQControl(reader, testing::kFirmwareDownloadCode, reinterpret_cast<unsigned char*>(&request),
                         nullptr),
              1);
    EXPECT_EQ(calls.closeResults, 0);
    EXPECT_EQ(calls.lastReport, 100);
    EXPECT_EQ(bench.receiver.RecordsReceived(), 8u);

    // The session is whole, its watcher still registered (a second registration is refused), and it
    // serves commands as before.
    EXPECT_EQ(NYQRegisterISR(reader, IgnoreEvents, 0), 0);
    unsigned char answer[4] = {};
    EXPECT_EQ(NYQControl(reader, 0, nullptr, answer), 1);
    NYQUnRegisterISR(reader);
}

struct NestedFromProgress {
    testing::FirmwareBench* bench = nullptr;
    std::string path;
    bool nestedRun = false;
    bool insideAfterNested = false;
    int closeResult = -1;
};

void NYQ_CALLBACK IgnoreProgress(int /*percent*/, NYQParam /*param*/) {}

void NYQ_CALLBACK NestDownloadThenClose(int /*percent*/, NYQParam param) {
    auto* nested = reinterpret_cast<NestedFromProgress*>(param);
    if (nested->nestedRun) {
        return;
    }
    nested->nestedRun = true;
    NYQHandle reader = nested->bench->reader.Handle();
    FirmwareRequest inner{nested->path.c_str(), NYQ_FIRMWARE_HEX, IgnoreProgress, 0};
    NYQControl(reader, testing::kFirmwareDownloadCode, reinterpret_cast<unsigned char*>(&inner), nullptr);
    // Closing here would free the session under the outer download, which is still running.
    nested->insideAfterNested = nested->bench->reader.sim.Session().IsInsideProgressCallback();
    if (nested->insideAfterNested) {
        nested->closeResult = NYQClose(reader);
    }
}

TEST(ProgressCallback, DownloadNestedInACallbackDoesNotEndTheOuterCallbacksProtection) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    NestedFromProgress nested;
    nested.bench = &bench;
    nested.path = bench.WriteFile("firmware.hex", sim::MakeHexFirmware(sim::HexFirmwareOptions{}));
    bench.receiver.SetStartFault(sim::StartFault::kSilent);  // both downloads end at their start
    FirmwareRequest outer{nested.path.c_str(), NYQ_FIRMWARE_HEX, NestDownloadThenClose,
                          reinterpret_cast<NYQParam>(&nested)};
    EXPECT_EQ(NYQControl(bench.reader.Handle(), testing::kFirmwareDownloadCode,
                         reinterpret_cast<unsigned char*>(&outer), nullptr),
              0);
    EXPECT_TRUE(nested.nestedRun);
    EXPECT_TRUE(nested.insideAfterNested);
    EXPECT_EQ(nested.closeResult, 0);
    EXPECT_EQ(bench.Error(), NYQ_ERR_REFUSED);
    EXPECT_FALSE(bench.reader.sim.Session().IsInsideProgressCallback());
}

}  // namespace
}  // namespace nyq
