// SPDX-License-Identifier: MIT
// The POSIX serial device over a real pseudo-terminal: opening, the data path both ways, the Win32
// read and write timeouts, purging and a hang-up of the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_serial_device.h"
#include "pty/pseudo_terminal.h"

namespace nyq::platform {
namespace {

using sim::PseudoTerminal;
using std::chrono::milliseconds;

constexpr uint32_t kMax = kMaxTimeout;

std::vector<unsigned char> Bytes(size_t count, unsigned char first = 1) {
    std::vector<unsigned char> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class PtyDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.IsOpen());
        device = OpenPosixSerialDevice(pty.SlavePath());
        ASSERT_NE(device, nullptr);
    }

    static CommTimeouts ReadTimeouts(uint32_t interval, uint32_t multiplier, uint32_t constant) {
        return CommTimeouts{interval, multiplier, constant, 0, 0};
    }

    PseudoTerminal pty;
    std::unique_ptr<SerialDevice> device;
};

TEST(PosixSerialOpen, GivesNullForWhatIsNoUsableTty) {
    char regularFile[] = "/tmp/nyq_posix_not_a_tty_XXXXXX";
    const int file = mkstemp(regularFile);
    ASSERT_GE(file, 0);
    (void)close(file);
    const std::string paths[] = {"/dev/nyq-no-such-device", "/dev/null", "/tmp", regularFile, ""};
    for (const std::string& path : paths) {
        EXPECT_EQ(OpenPosixSerialDevice(path), nullptr) << path;
    }
    (void)std::remove(regularFile);
}

// Of a path the host names, nothing but a character device is opened at all: inotify sees every open
// of a name in the folder.
TEST(PosixSerialOpen, OpensNothingThatIsNoCharacterDevice) {
    char folder[] = "/tmp/nyq_posix_not_a_device_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string regularFile = std::string(folder) + "/file";
    const std::string fifo = std::string(folder) + "/fifo";
    const int file = open(regularFile.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    (void)close(file);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder, IN_OPEN), 0);
    for (const std::string& path : {regularFile, fifo}) {
        EXPECT_EQ(OpenNamedPosixSerialDevice(path), nullptr) << path;
    }
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a name was opened";
    (void)close(watch);
    (void)std::remove(regularFile.c_str());
    (void)std::remove(fifo.c_str());
    (void)std::remove(folder);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    EXPECT_NE(OpenNamedPosixSerialDevice(pty.SlavePath()), nullptr);
}

TEST(PosixSerialOpen, ComPortsAreTheTtySDevices) {
    EXPECT_EQ(DevicePathForPort(1), "/dev/ttyS0");
    EXPECT_EQ(DevicePathForPort(10), "/dev/ttyS9");
}

TEST_F(PtyDevice, ServesOneOpenerAtATime) {
    EXPECT_EQ(OpenPosixSerialDevice(pty.SlavePath()), nullptr);
    device.reset();
    EXPECT_NE(OpenPosixSerialDevice(pty.SlavePath()), nullptr);
}

TEST_F(PtyDevice, MovesBytesBothWays) {
    ASSERT_TRUE(device->SetTimeouts(ReadTimeouts(0, 0, 500)));
    const std::vector<unsigned char> command = {0x02, 0x05, 0x00, 0x00, 0x07};
    uint32_t written = 0;
    ASSERT_TRUE(device->Write(command.data(), static_cast<uint32_t>(command.size()), &written));
    EXPECT_EQ(written, command.size());
    EXPECT_EQ(pty.Receive(command.size(), milliseconds(1000)), command);

    const std::vector<unsigned char> answer = {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
    ASSERT_TRUE(pty.Send(answer));
    std::vector<unsigned char> buffer(answer.size());
    uint32_t read = 0;
    ASSERT_TRUE(device->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &read));
    EXPECT_EQ(read, answer.size());
    EXPECT_EQ(buffer, answer);
}

// More than the pty holds, so the write has to wait for room while the reader drains the line.
TEST_F(PtyDevice, WritesABlockLargerThanTheLineBuffers) {
    const std::vector<unsigned char> block = Bytes(200000);
    std::vector<unsigned char> received;
    std::thread reader([&] { received = pty.Receive(block.size(), milliseconds(10000)); });
    uint32_t written = 0;
    EXPECT_TRUE(device->Write(block.data(), static_cast<uint32_t>(block.size()), &written));
    reader.join();
    EXPECT_EQ(written, block.size());
    EXPECT_EQ(received, block);
}

TEST_F(PtyDevice, WriteEndsAtItsTotalTimeoutWhenTheLineIsFull) {
    CommTimeouts timeouts;
    timeouts.writeTotalTimeoutConstant = 100;
    ASSERT_TRUE(device->SetTimeouts(timeouts));
    const std::vector<unsigned char> block = Bytes(1 << 20);
    uint32_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(device->Write(block.data(), static_cast<uint32_t>(block.size()), &written));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(written, 0U);
    EXPECT_LT(written, block.size());
    EXPECT_GE(took, milliseconds(90));
    EXPECT_LT(took, milliseconds(2000));
}

TEST_F(PtyDevice, ZeroLengthTransfersSucceedAndNullBuffersFail) {
    uint32_t count = 7;
    unsigned char byte = 0;
    EXPECT_TRUE(device->Read(&byte, 0, &count));
    EXPECT_EQ(count, 0U);
    EXPECT_TRUE(device->Write(&byte, 0, &count));
    EXPECT_FALSE(device->Read(nullptr, 4, &count));
    EXPECT_FALSE(device->Write(nullptr, 4, &count));
}

TEST_F(PtyDevice, TimeoutsReadBackAsSet) {
    CommTimeouts set;
    set.readIntervalTimeout = kMax;
    set.readTotalTimeoutMultiplier = 2;
    set.readTotalTimeoutConstant = 3;
    set.writeTotalTimeoutMultiplier = 4;
    set.writeTotalTimeoutConstant = 5;
    ASSERT_TRUE(device->SetTimeouts(set));
    CommTimeouts got;
    ASSERT_TRUE(device->GetTimeouts(&got));
    EXPECT_EQ(got.readIntervalTimeout, kMax);
    EXPECT_EQ(got.readTotalTimeoutMultiplier, 2U);
    EXPECT_EQ(got.readTotalTimeoutConstant, 3U);
    EXPECT_EQ(got.writeTotalTimeoutMultiplier, 4U);
    EXPECT_EQ(got.writeTotalTimeoutConstant, 5U);
}

TEST_F(PtyDevice, PurgeOfInputDiscardsWhatHasArrived) {
    ASSERT_TRUE(pty.Send(Bytes(8)));
    // Let the bytes cross to the slave's queue before they are purged.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(device->Purge(kPurgeRxClear));
    EXPECT_TRUE(device->Purge(kPurgeTxClear | kPurgeRxClear));
    EXPECT_TRUE(device->Purge(0));
    ASSERT_TRUE(device->SetTimeouts(ReadTimeouts(kMax, 0, 0)));
    unsigned char buffer[8];
    uint32_t read = 9;
    EXPECT_TRUE(device->Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0U);
}

// How each form of the read timeouts ends a read of `requested` bytes. `early` bytes wait in the line
// before the read starts; `late` bytes follow `lateAfterMs` into it.
struct ReadCase {
    const char* name;
    uint32_t interval;
    uint32_t multiplier;
    uint32_t constant;
    size_t early;
    size_t late;
    int lateAfterMs;
    uint32_t requested;
    uint32_t expected;
    int atLeastMs;
    int beforeMs;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class PtyRead : public PtyDevice, public ::testing::WithParamInterface<ReadCase> {
  protected:
    void ReadAsTheCaseSays(bool afterWrite);
};

// Each case also as the read that follows a write, which waits before its first try (the answer to
// what went out cannot be there yet): the timeouts end it the same way.
TEST_P(PtyRead, EndsAsTheTimeoutsSay) {
    for (const bool afterWrite : {false, true}) {
        SCOPED_TRACE(afterWrite ? "after a write" : "alone");
        ReadAsTheCaseSays(afterWrite);
    }
}

void PtyRead::ReadAsTheCaseSays(bool afterWrite) {
    const ReadCase& c = GetParam();
    ASSERT_TRUE(device->SetTimeouts(ReadTimeouts(c.interval, c.multiplier, c.constant)));
    if (afterWrite) {
        const unsigned char command = 0x55;
        uint32_t written = 0;
        ASSERT_TRUE(device->Write(&command, 1, &written));
        ASSERT_EQ(pty.Receive(1, milliseconds(500)), Bytes(1, command));
    }
    ASSERT_TRUE(pty.Send(Bytes(c.early)));
    if (c.early > 0) {
        std::this_thread::sleep_for(milliseconds(30));
    }
    std::thread late([&] {
        if (c.late > 0) {
            std::this_thread::sleep_for(milliseconds(c.lateAfterMs));
            EXPECT_TRUE(pty.Send(Bytes(c.late, static_cast<unsigned char>(c.early + 1))));
        }
    });
    std::vector<unsigned char> buffer(c.requested);
    uint32_t read = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool done = device->Read(buffer.data(), c.requested, &read);
    const auto took = std::chrono::steady_clock::now() - start;
    late.join();

    EXPECT_TRUE(done);
    ASSERT_EQ(read, c.expected);
    buffer.resize(read);
    EXPECT_EQ(buffer, Bytes(read));
    EXPECT_GE(took, milliseconds(c.atLeastMs));
    EXPECT_LT(took, milliseconds(c.beforeMs));
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, PtyRead,
    ::testing::Values(
        // Multiplier times the bytes asked for plus the constant: 5 * 10 + 50.
        ReadCase{"TotalTimeoutWithNothingComing", 0, 10, 50, 0, 0, 0, 5, 0, 90, 600},
        ReadCase{"TotalTimeoutWithPartOfTheBytes", 0, 10, 50, 2, 0, 0, 5, 2, 90, 600},
        // The interval counts only from a received byte: before one, only the total timeout runs.
        ReadCase{"IntervalAfterTheLastByte", 40, 0, 0, 3, 0, 0, 10, 3, 30, 500},
        ReadCase{"IntervalDoesNotRunBeforeTheFirstByte", 30, 0, 150, 0, 0, 0, 10, 0, 140, 700},
        ReadCase{"IntervalRestartsWithEveryByte", 80, 0, 0, 0, 2, 40, 10, 2, 100, 700},
        // No timeouts at all: the read waits for every byte asked for.
        ReadCase{"NoTimeoutsWaitForAllBytes", 0, 0, 0, 2, 3, 60, 5, 5, 50, 1000},
        ReadCase{"AllBytesEndTheReadBeforeItsTimeout", 0, 100, 1000, 4, 0, 0, 4, 4, 0, 500},
        // MAXDWORD, 0, 0: return at once with what is there.
        ReadCase{"ReturnAtOnceWithNothing", kMax, 0, 0, 0, 0, 0, 10, 0, 0, 100},
        ReadCase{"ReturnAtOnceWithWhatIsThere", kMax, 0, 0, 3, 0, 0, 10, 3, 0, 100},
        // MAXDWORD, MAXDWORD, c: what is there at once, else the first bytes to come within c.
        ReadCase{"FirstBytesEndTheWait", kMax, kMax, 500, 0, 2, 50, 10, 2, 40, 450},
        ReadCase{"BytesAlreadyThereEndTheWait", kMax, kMax, 500, 3, 0, 0, 10, 3, 0, 100},
        ReadCase{"NoBytesWithinTheConstant", kMax, kMax, 120, 0, 0, 0, 10, 0, 110, 600}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The reader hangs up: whatever the timeouts, the calls end at once with a failure.
TEST_F(PtyDevice, HangUpEndsEveryCallWithAFailure) {
    ASSERT_TRUE(device->SetTimeouts(CommTimeouts{}));
    pty.CloseMaster();
    unsigned char buffer[4] = {};
    uint32_t count = 9;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device->Read(buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0U);
    EXPECT_FALSE(device->Write(buffer, sizeof buffer, &count));
    EXPECT_FALSE(device->ApplyLineSettings(LineSettings{}));
    uint32_t status = 0;
    EXPECT_FALSE(device->GetModemStatus(&status));
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
}

TEST_F(PtyDevice, HangUpEndsAReadThatIsWaiting) {
    ASSERT_TRUE(device->SetTimeouts(CommTimeouts{}));
    std::thread hangUp([&] {
        std::this_thread::sleep_for(milliseconds(50));
        pty.CloseMaster();
    });
    unsigned char buffer[4] = {};
    uint32_t count = 9;
    EXPECT_FALSE(device->Read(buffer, sizeof buffer, &count));
    hangUp.join();
    EXPECT_EQ(count, 0U);
}

// A pty has no modem lines: the system refuses the modem-line calls, and so does the device.
TEST_F(PtyDevice, ModemLineCallsFailWhereTheSystemRefusesThem) {
    uint32_t status = 0;
    EXPECT_FALSE(device->GetModemStatus(&status));
    EXPECT_FALSE(device->GetModemStatus(nullptr));
    EXPECT_FALSE(device->EscapeFunction(LineFunction::kSetRts));
    EXPECT_FALSE(device->EscapeFunction(LineFunction::kClearDtr));
}

}  // namespace
}  // namespace nyq::platform
