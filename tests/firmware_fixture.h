// SPDX-License-Identifier: MIT
// A reader with a firmware receiver behind the emulator, a session open on it, and the means to write a
// firmware file and download it through NYQControl code 17 while the progress reports are collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "firmware_images.h"
#include "firmware_receiver.h"
#include "platform/platform.h"
#include "support/emulated_reader.h"

namespace nyq::testing {

// Code 17 of NYQControl runs a firmware download.
constexpr unsigned kFirmwareDownloadCode = 17;

// The command that puts the reader into download mode, as it goes out.
inline std::vector<uint8_t> DownloadStartCommand() {
    return {0x02, 0x09, 0x00, 0x00, 0x0B};
}

// The fixed reports of a download up to the first record.
inline std::vector<int> StartReports() {
    return {0, 2, 5, 10, 13, 15};
}

// The reports of N records rising from 15 by 83 / N when 83 / N is a whole number.
inline std::vector<int> WholeStepReports(int records) {
    std::vector<int> reports;
    const int step = 83 / records;
    for (int i = 1; i <= records; ++i) {
        reports.push_back(15 + i * step);
    }
    return reports;
}

// What a download of the Intel HEX file `text` sends: the start command, then every record without its
// line end.
inline std::vector<uint8_t> HexWireBytesOf(const std::string& text) {
    std::vector<uint8_t> wire = DownloadStartCommand();
    const std::string records = sim::JoinedHexRecords(text);
    wire.insert(wire.end(), records.begin(), records.end());
    return wire;
}

template <typename T>
std::vector<T> Concat(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline bool SameTimeouts(const platform::CommTimeouts& a, const platform::CommTimeouts& b) {
    return a.readIntervalTimeout == b.readIntervalTimeout &&
           a.readTotalTimeoutMultiplier == b.readTotalTimeoutMultiplier &&
           a.readTotalTimeoutConstant == b.readTotalTimeoutConstant &&
           a.writeTotalTimeoutMultiplier == b.writeTotalTimeoutMultiplier &&
           a.writeTotalTimeoutConstant == b.writeTotalTimeoutConstant;
}

class FirmwareBench {
  public:
    explicit FirmwareBench(sim::FirmwareFormat format) : receiver(format) {
        reader.emulator.SetDownloadMode(&receiver);
        // Host timeouts of its own, so that putting them back is not mistaken for the defaults.
        NYQSetTimeout(reader.Handle(), 250, 600);
        NYQSetLastError(reader.Handle(), NYQ_OK);
    }
    FirmwareBench(const FirmwareBench&) = delete;
    FirmwareBench& operator=(const FirmwareBench&) = delete;
    ~FirmwareBench() { reader.emulator.SetDownloadMode(nullptr); }

    // A file in the test's temporary folder, named after the running test.
    static std::string TempPath(const std::string& name) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string unique = std::string(test->test_suite_name()) + "_" + test->name() + "_" + name;
        for (char& c : unique) {
            if (c == '/') {
                c = '_';
            }
        }
        return ::testing::TempDir() + unique;
    }

    std::string WriteFile(const std::string& name, const std::string& contents) const {
        const std::string path = TempPath(name);
        EXPECT_TRUE(sim::WriteFirmwareFile(path, contents)) << path;
        return path;
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& contents) const {
        const std::string path = TempPath(name);
        EXPECT_TRUE(sim::WriteFirmwareFile(path, contents)) << path;
        return path;
    }

    // Runs NYQControl code 17 on `path`; true when it returned 1. Also notes the port's timeouts and
    // the watcher's `listening` flag as they were before the call.
    bool Download(const std::string& path, int fileFormat, bool withCallback = true) {
        return Download(path.c_str(), fileFormat, withCallback);
    }
    // The same with the request's path as it stands, null included.
    bool Download(const char* path, int fileFormat, bool withCallback = true) {
        timeoutsBefore = reader.sim.line->Timeouts();
        listeningBefore = reader.sim.Session().IsListening();
        reports.clear();
        request.filePath = path;
        request.fileFormat = fileFormat;
        request.progressCallback = withCallback ? &RecordProgress : nullptr;
        request.progressParam = reinterpret_cast<NYQParam>(&reports);
        reader.sim.line->ClearHostBytes();
        return Run(&request) == 1;
    }

    // Runs NYQControl code 17 on `firmwareRequest` as it stands and gives what NYQControl returned.
    int Run(FirmwareRequest* firmwareRequest) const {
        return NYQControl(reader.Handle(), kFirmwareDownloadCode,
                          reinterpret_cast<unsigned char*>(firmwareRequest), nullptr);
    }

    // What a download must leave behind whatever its outcome: the timeouts and `listening` as before,
    // and the port lock free. The lock is re-entrant, so only another thread can tell that it was
    // left held: with CTS on, its quick readiness test reports not ready only when the lock is busy.
    void ExpectSessionAsBefore() {
        EXPECT_TRUE(SameTimeouts(reader.sim.line->Timeouts(), timeoutsBefore));
        EXPECT_EQ(reader.sim.Session().IsListening(), listeningBefore);
        EXPECT_EQ(StatusFromAnotherThread(), 1) << "the port lock is still held";
    }

    // NYQGetStatus as another thread of the host sees it.
    int StatusFromAnotherThread() const {
        int ready = -1;
        std::thread other([&] { ready = NYQGetStatus(reader.Handle()); });
        other.join();
        return ready;
    }

    int Error() const { return NYQGetLastError(reader.Handle()); }
    std::vector<uint8_t> Sent() const { return reader.sim.line->HostBytes(); }

    EmulatedReader reader;
    sim::FirmwareReceiver receiver;
    std::vector<int> reports;
    FirmwareRequest request{};
    platform::CommTimeouts timeoutsBefore;
    bool listeningBefore = false;

  private:
    static void NYQ_CALLBACK RecordProgress(int percent, NYQParam param) {
        reinterpret_cast<std::vector<int>*>(param)->push_back(percent);
    }
};

// Bytes of a text, for comparing what the reader received with a file.
inline std::vector<uint8_t> BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace nyq::testing
