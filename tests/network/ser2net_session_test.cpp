// SPDX-License-Identifier: MIT
// Whole reader sessions over "rfc2217://" against the real ser2net, whose serial side is the reader
// emulator (Ser2netServer). ser2net looks at the modem lines about once a second, so every wait for
// readiness allows several seconds. Each case waits the session's real 1500 ms at open and at close.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "firmware_images.h"
#include "network/ser2net_server.h"
#include "support/card_event_recorder.h"
#include "support/eventually.h"

namespace nyq {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::CardEventRecorder;
using testing::EventuallyTrue;
using testing::Ser2netServer;

// Two of ser2net's modem-line polls and the scheduling of three processes.
constexpr auto kLineReportWait = seconds(5);

#define START_SER2NET(server)                                                  \
    do {                                                                       \
        if ((server).Unsupported()) {                                          \
            GTEST_SKIP() << "seccomp user notification is not available here"; \
        }                                                                      \
        ASSERT_TRUE((server).Started()) << (server).WhyNot();                  \
    } while (false)

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A file name of the test's own under the temporary folder, removed with the object.
struct ScratchFile {
    explicit ScratchFile(const std::string& stem)
        : path(::testing::TempDir() + "nyq_ser2net_" + stem + "_" + std::to_string(getpid())) {
        (void)std::remove(path.c_str());
    }
    ~ScratchFile() { (void)std::remove(path.c_str()); }
    std::string path;
};

// Closes the session at the end of the scope.
struct OpenReader {
    explicit OpenReader(const std::string& name, int baud = 9600, int parity = 0, int timeout = 1000)
        : handle(NYQOpen(name.c_str(), baud, parity, timeout)) {}
    ~OpenReader() {
        if (handle != nullptr) {
            (void)NYQClose(handle);
        }
    }
    NYQHandle handle;
};

TEST(Ser2netSession, CommandsStatusRawBytesAndLineSettings) {
    // The 4-byte answer of code 0 holds FFh bytes: they come doubled from ser2net.
    Ser2netServer server({"--answer", "0=FF11FFFF"});
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    EXPECT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));

    unsigned char output[8] = {};
    ASSERT_EQ(NYQControl(reader.handle, 5, nullptr, output), 1);
    EXPECT_EQ(output[0], 0x90);
    EXPECT_EQ(output[1], 0x00);
    ASSERT_EQ(NYQControl(reader.handle, 0, nullptr, output), 1);
    EXPECT_EQ(std::vector<unsigned char>(output, output + 4),
              (std::vector<unsigned char>{0xFF, 0x11, 0xFF, 0xFF}));

    // The same exchange as raw bytes.
    const unsigned char command[] = {0x02, 0x05, 0x00, 0x00, 0x07};
    ASSERT_EQ(NYQWrite(reader.handle, command, sizeof command), 5);
    unsigned char answer[6] = {};
    int got = 0;
    EXPECT_EQ(NYQRead(reader.handle, answer, sizeof answer, &got), 6);
    EXPECT_EQ(NYQCheckDataValidity(answer, sizeof answer), 1);

    // Nothing comes: the read gives up after the read timeout, as on a COM port.
    const auto start = steady_clock::now();
    EXPECT_EQ(NYQRead(reader.handle, answer, 1, &got), 0);
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(900));
    EXPECT_LT(waited, milliseconds(3000));

    // The server takes new line settings and the ones given at open again; the reader still answers.
    EXPECT_EQ(NYQConfigCOM(reader.handle, 0, 19200, 7, 1, 2, 0), 1);
    EXPECT_EQ(NYQConfigCOM(reader.handle, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(NYQControl(reader.handle, 5, nullptr, output), 1);
}

TEST(Ser2netSession, ConfigurationWordWithEveryByteValueRoundTrips) {
    Ser2netServer server;
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    ASSERT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));
    unsigned char word[128];
    for (int i = 0; i < 128; ++i) {
        // FFh (IAC), 0Dh (CR) and 00h among them, several times over.
        word[i] = static_cast<unsigned char>(i % 2 == 0 ? 0xFF : (i % 3 == 0 ? 0x0D : i));
    }
    ASSERT_EQ(NYQSetconfigureWordRS232(reader.handle, word), 1);
    unsigned char back[128] = {};
    ASSERT_EQ(NYQGetconfigureWordRS232(reader.handle, back), 1);
    EXPECT_EQ(std::memcmp(word, back, sizeof word), 0);
}

TEST(Ser2netSession, ResetPulsesRtsAndCtsFollowsIt) {
    // CTS follows RTS: the reset's RTS pulse and NYQResetCts reach the reader through SET-CONTROL, and
    // the reader's CTS comes back in ser2net's modem-state reports.
    Ser2netServer server;
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    ASSERT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));
    unsigned char output[8] = {};
    const auto start = steady_clock::now();
    EXPECT_EQ(NYQControl(reader.handle, 27, nullptr, output), 1);
    EXPECT_GE(steady_clock::now() - start, milliseconds(1550));
    ASSERT_EQ(NYQControl(reader.handle, 5, nullptr, output), 1);

    // Level 0 leaves RTS low, and the override keeps the reader ready whatever CTS does.
    NYQResetCts(reader.handle, 0);
    EXPECT_EQ(NYQGetStatus(reader.handle), 1);
    // A negative level leaves RTS low and ends the override: the reader's CTS has dropped with RTS.
    NYQResetCts(reader.handle, -1);
    EXPECT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 0; }, kLineReportWait));
    // Level 1 raises RTS again, and readiness follows CTS back.
    NYQResetCts(reader.handle, 1);
    EXPECT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));
}

TEST(Ser2netSession, ReadinessFollowsTheReadersCts) {
    Ser2netServer server({"--cts", "off"});
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    // Never ready: the command fails on its readiness test.
    std::this_thread::sleep_for(seconds(2));
    EXPECT_EQ(NYQGetStatus(reader.handle), 0);
    unsigned char output[8] = {};
    EXPECT_EQ(NYQControl(reader.handle, 5, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.handle), NYQ_ERR_NOT_READY);
}

TEST(Ser2netSession, WatcherReportsReadinessChangesAndTheReadersFrames) {
    // CTS flaps every 2.5 s (ser2net sees each level), and the reader sends a frame of its own
    // every 2 s.
    Ser2netServer server({"--cts", "flap:2500", "--unsolicited", "1000+2000:FF02"});
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    CardEventRecorder recorder;
    std::atomic<int> framesRead{0};
    recorder.SetReaction([&](NYQHandle handle, int event) {
        if (event != NYQ_EVENT_DATA) {
            return;
        }
        unsigned char frame[6] = {};
        int got = 0;
        if (NYQRead(handle, frame, sizeof frame, &got) == 6 && frame[3] == 0xFF && frame[4] == 0x02 &&
            NYQCheckDataValidity(frame, sizeof frame) == 1) {
            ++framesRead;
        }
    });
    ASSERT_EQ(NYQRegisterISR(reader.handle, &CardEventRecorder::Record, recorder.Param()), 1);
    // The first status event comes at registration, then one per change of CTS.
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 3));
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
    EXPECT_TRUE(EventuallyTrue([&] { return framesRead.load() >= 1; }));
    NYQUnRegisterISR(reader.handle);
}

struct FirmwareCase {
    const char* name;
    int format;
};

class Ser2netFirmware : public ::testing::TestWithParam<FirmwareCase> {
  protected:
    // A HEX file, or a binary image whose records hold every byte value, FFh among them.
    std::string MakeFile(const std::string& path, std::string* expected) {
        if (GetParam().format == NYQ_FIRMWARE_HEX) {
            sim::HexFirmwareOptions options;
            options.dataRecords = 24;
            const std::string text = sim::MakeHexFirmware(options);
            *expected = sim::JoinedHexRecords(text);
            EXPECT_TRUE(sim::WriteFirmwareFile(path, text));
            return text;
        }
        std::vector<uint8_t> image;
        for (int record = 0; record < 8; ++record) {
            std::vector<uint8_t> contents;
            for (int i = 0; i < 32; ++i) {
                contents.push_back(static_cast<uint8_t>(record * 32 + i));
            }
            const std::vector<uint8_t> bytes = sim::BinaryRecord(contents, firmware::kImageMask);
            image.insert(image.end(), bytes.begin(), bytes.end());
        }
        EXPECT_NE(std::string(image.begin(), image.end()).find('\xFF'), std::string::npos);
        expected->assign(image.begin(), image.end());
        EXPECT_TRUE(sim::WriteFirmwareFile(path, image));
        return *expected;
    }
};

TEST_P(Ser2netFirmware, DownloadArrivesWhole) {
    const ScratchFile file(std::string("file_") + GetParam().name);
    const ScratchFile received(std::string("received_") + GetParam().name);
    std::string expected;
    (void)MakeFile(file.path, &expected);
    // A binary download ends when the reader has its 8 records (a HEX one at its end record).
    Ser2netServer server({"--download", GetParam().name, "--download-records",
                          GetParam().format == NYQ_FIRMWARE_BIN ? "8" : "0", "--save-firmware",
                          received.path});
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    ASSERT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));
    FirmwareRequest request{file.path.c_str(), GetParam().format, nullptr, 0};
    unsigned char output[8] = {};
    ASSERT_EQ(NYQControl(reader.handle, 17, reinterpret_cast<unsigned char*>(&request), output), 1)
        << NYQGetLastError(reader.handle);
    EXPECT_TRUE(EventuallyTrue([&] { return ReadFile(received.path) == expected; }));
}

INSTANTIATE_TEST_SUITE_P(Formats, Ser2netFirmware,
                         ::testing::Values(FirmwareCase{"hex", NYQ_FIRMWARE_HEX},
                                           FirmwareCase{"bin", NYQ_FIRMWARE_BIN}),
                         [](const ::testing::TestParamInfo<FirmwareCase>& info) { return info.param.name; });

struct KillAtProgress {
    Ser2netServer* server;
    std::atomic<bool> killed{false};
};

void NYQ_CALLBACK KillServerOnProgress(int percent, NYQParam param) {
    auto* kill = reinterpret_cast<KillAtProgress*>(param);  // NOLINT(performance-no-int-to-ptr)
    if (percent >= 20 && !kill->killed.exchange(true)) {
        kill->server->Kill();
    }
}

TEST(Ser2netSession, ServerKilledMidDownloadFailsTheDownloadInTime) {
    const ScratchFile file("killed");
    sim::BinaryFirmwareOptions options;
    options.records = 200;
    options.recordLength = 64;
    ASSERT_TRUE(sim::WriteFirmwareFile(file.path, sim::MakeBinaryFirmware(options)));
    Ser2netServer server({"--download", "bin"});
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    ASSERT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));
    KillAtProgress kill;
    kill.server = &server;
    FirmwareRequest request{file.path.c_str(), NYQ_FIRMWARE_BIN, &KillServerOnProgress,
                            reinterpret_cast<NYQParam>(&kill)};
    unsigned char output[8] = {};
    const auto start = steady_clock::now();
    EXPECT_EQ(NYQControl(reader.handle, 17, reinterpret_cast<unsigned char*>(&request), output), 0);
    EXPECT_TRUE(kill.killed.load());
    // One record's timeouts at most once the connection is gone, never the rest of the image.
    EXPECT_LT(steady_clock::now() - start, seconds(20));
    EXPECT_NE(NYQGetLastError(reader.handle), NYQ_OK);
    // Everything after fails at once and reports no readiness.
    EXPECT_EQ(NYQGetStatus(reader.handle), 0);
    EXPECT_EQ(NYQControl(reader.handle, 5, nullptr, output), 0);
}

TEST(Ser2netSession, ServerKilledBetweenExchangesFailsTheNextOne) {
    Ser2netServer server;
    START_SER2NET(server);
    OpenReader reader(server.PortName());
    ASSERT_NE(reader.handle, nullptr);
    ASSERT_TRUE(EventuallyTrue([&] { return NYQGetStatus(reader.handle) == 1; }, kLineReportWait));
    server.Kill();
    unsigned char output[8] = {};
    const auto start = steady_clock::now();
    EXPECT_TRUE(EventuallyTrue([&] { return NYQControl(reader.handle, 5, nullptr, output) == 0; }));
    EXPECT_LT(steady_clock::now() - start, seconds(15));
    EXPECT_EQ(NYQGetStatus(reader.handle), 0);
}

}  // namespace
}  // namespace nyq
