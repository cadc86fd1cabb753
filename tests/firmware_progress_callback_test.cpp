// SPDX-License-Identifier: MIT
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
    int closeResults = 0;     // sum of what NYQClose returned from inside the callback
    int registerResults = 0;  // and NYQRegisterISR
    int closeCode = -1;       // the session's code after the last refused close
    int lastReport = -1;
};

void NYQ_CALLBACK IgnoreEvents(NYQHandle /*reader*/, int /*event*/, NYQParam /*param*/) {}

void NYQ_CALLBACK CloseAndRegistrationFromProgress(int percent, NYQParam param) {
    auto* calls = reinterpret_cast<CallsFromProgress*>(param);  // NOLINT(performance-no-int-to-ptr)
    ++calls->reports;
    calls->lastReport = percent;
    NYQUnRegisterISR(calls->reader);
    calls->registerResults += NYQRegisterISR(calls->reader, IgnoreEvents, 0);
    NYQSetLastError(calls->reader, NYQ_OK);
    calls->closeResults += NYQClose(calls->reader);
    calls->closeCode = NYQGetLastError(calls->reader);
}

// With a watcher registered before the download and without one: the watcher is neither stopped nor
// started from inside the callback (a watcher started there would have its probing undone by the
// download's end), and the session is not closed.
TEST(ProgressCallback, CloseAndRegistrationFromInsideAreRefusedAndTheDownloadCompletes) {
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
        NYQHandle reader = bench.reader.Handle();
        if (registered) {
            ASSERT_EQ(NYQRegisterISR(reader, IgnoreEvents, 0), 1);
        }
        sim::HexFirmwareOptions options;
        options.dataRecords = 5;
        const std::string text = sim::MakeHexFirmware(options);
        const std::string path = bench.WriteFile("firmware.hex", text);

        bench.receiver.LeaveAfter(8);  // the reader leaves download mode with the last record
        CallsFromProgress calls;
        calls.reader = reader;
        FirmwareRequest request{path.c_str(), NYQ_FIRMWARE_HEX, CloseAndRegistrationFromProgress,
                                reinterpret_cast<NYQParam>(&calls)};
        EXPECT_EQ(bench.Run(&request), 1);
        EXPECT_EQ(calls.closeResults, 0);
        EXPECT_EQ(calls.closeCode, NYQ_ERR_REFUSED) << "a refused close says so";
        EXPECT_EQ(calls.registerResults, 0);
        EXPECT_EQ(calls.lastReport, 100);
        EXPECT_EQ(bench.receiver.RecordsReceived(), 8u);

        // The session is whole, its watcher as it was (a registration is refused only while one is
        // registered), and it serves commands as before.
        EXPECT_EQ(NYQRegisterISR(reader, IgnoreEvents, 0), registered ? 0 : 1);
        unsigned char answer[4] = {};
        EXPECT_EQ(NYQControl(reader, 0, nullptr, answer), 1);
        NYQUnRegisterISR(reader);
    }
}

struct NestedFromProgress {
    NYQHandle reader = nullptr;
    std::string path;
    bool nestedRun = false;
    int nestedResult = -1;
    int nestedCode = -1;
    int closeResult = -1;
};

void NYQ_CALLBACK IgnoreProgress(int /*percent*/, NYQParam /*param*/) {}

void NYQ_CALLBACK NestDownloadThenClose(int percent, NYQParam param) {
    // The host's value is the address of the test's record, as a host passes its own context.
    auto* nested = reinterpret_cast<NestedFromProgress*>(param);  // NOLINT(performance-no-int-to-ptr)
    if (nested->nestedRun || percent <= testing::StartReports().back()) {
        return;
    }
    nested->nestedRun = true;
    FirmwareRequest inner{nested->path.c_str(), NYQ_FIRMWARE_HEX, IgnoreProgress, 0};
    nested->nestedResult = NYQControl(nested->reader, testing::kFirmwareDownloadCode,
                                      reinterpret_cast<unsigned char*>(&inner), nullptr);
    nested->nestedCode = NYQGetLastError(nested->reader);
    // The outer download is still running: closing must stay refused after the nested call.
    nested->closeResult = NYQClose(nested->reader);
}

TEST(ProgressCallback, DownloadStartedInsideTheCallbackIsRefusedAndCloseStaysRefused) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    sim::HexFirmwareOptions options;
    options.dataRecords = 3;
    NestedFromProgress nested;
    nested.reader = bench.reader.Handle();
    nested.path = bench.WriteFile("firmware.hex", sim::MakeHexFirmware(options));
    bench.receiver.LeaveAfter(6);
    FirmwareRequest outer{nested.path.c_str(), NYQ_FIRMWARE_HEX, NestDownloadThenClose,
                          reinterpret_cast<NYQParam>(&nested)};
    EXPECT_EQ(bench.Run(&outer), 1);
    ASSERT_TRUE(nested.nestedRun);
    EXPECT_EQ(nested.nestedResult, 0);
    EXPECT_EQ(nested.nestedCode, NYQ_ERR_GENERAL);
    EXPECT_EQ(nested.closeResult, 0);
    EXPECT_EQ(bench.receiver.Starts(), 1);
    EXPECT_EQ(bench.receiver.Records().size(), 6U);
    EXPECT_FALSE(bench.reader.sim.Session().IsInsideProgressCallback());
}

}  // namespace
}  // namespace nyq
