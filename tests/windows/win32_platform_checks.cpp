// SPDX-License-Identifier: MIT
// The Win32 backend itself, under the session: kernel mutexes (owned, re-entrant, timed, abandoned),
// threads and their ids, the tick clock, the reading of firmware files, and the COM device's
// operations on a real port.
// Built against the static library; run under Wine by run-wine-tests.sh.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "check_harness.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_tick_count.h"
#include "session/reader_open.h"
#include "stopwatch.h"
#include "test_options.h"

namespace nyq::wintest {
namespace {

using platform::OsPlatform;

// Lower bounds of timed waits, less a margin for the tick counter's coarse steps.
constexpr uint32_t kShortWaitMs = 100;
constexpr uint64_t kShortWaitMinimumMs = 80;

struct MutexProbe {
    platform::Mutex* mutex = nullptr;
    bool tookAtOnce = true;
    bool tookWithinWait = true;
    uint64_t waitedMs = 0;
    bool unlockReleased = true;
};

void TryFromAnotherThread(void* argument) {
    auto* probe = static_cast<MutexProbe*>(argument);
    probe->tookAtOnce = probe->mutex->Lock(0);
    const Stopwatch waiting;
    probe->tookWithinWait = probe->mutex->Lock(kShortWaitMs);
    probe->waitedMs = waiting.ElapsedMs();
    // Not the owner: the release is refused and the owner keeps the mutex.
    probe->mutex->Unlock();
    probe->unlockReleased = probe->mutex->Lock(0);
}

void TakeWithinWait(void* argument) {
    auto* probe = static_cast<MutexProbe*>(argument);
    probe->tookWithinWait = probe->mutex->Lock(1000);
    if (probe->tookWithinWait) {
        probe->mutex->Unlock();
    }
}

void TakeAndEnd(void* argument) {
    static_cast<MutexProbe*>(argument)->mutex->Lock(0);
}

bool RunOnThread(platform::ThreadEntry entry, void* argument) {
    auto thread = OsPlatform().StartThread(entry, argument);
    if (!thread) {
        return false;
    }
    thread->Join();
    return true;
}

void CheckMutexes(CheckHarness& harness) {
    auto mutex = OsPlatform().NewMutex();
    if (!harness.Check(mutex != nullptr, "a mutex is created")) {
        return;
    }
    harness.Check(mutex->Lock(platform::kWaitForever) && mutex->Lock(0) && mutex->Lock(10),
                  "its owner takes it again, with and without waiting");

    MutexProbe probe;
    probe.mutex = mutex.get();
    harness.Check(RunOnThread(&TryFromAnotherThread, &probe), "a thread is started and joined");
    harness.Check(!probe.tookAtOnce && !probe.tookWithinWait,
                  "another thread cannot take it while it is held");
    harness.Check(probe.waitedMs >= kShortWaitMinimumMs, "the timed wait of %u ms lasted %llu ms",
                  kShortWaitMs, static_cast<unsigned long long>(probe.waitedMs));
    harness.Check(!probe.unlockReleased, "a thread that does not own it cannot release it");

    mutex->Unlock();
    mutex->Unlock();
    probe.tookWithinWait = false;
    RunOnThread(&TakeWithinWait, &probe);
    harness.Check(!probe.tookWithinWait, "released fewer times than taken, it is still held");
    mutex->Unlock();
    RunOnThread(&TakeWithinWait, &probe);
    harness.Check(probe.tookWithinWait, "released as often as taken, another thread takes it");

    // A thread that ends while it holds the mutex leaves it to the next waiter.
    RunOnThread(&TakeAndEnd, &probe);
    harness.Check(mutex->Lock(1000), "a mutex whose owner ended passes to the next waiter");
    mutex->Unlock();
}

struct ThreadProbe {
    std::atomic<uint64_t> seenId{0};
    std::atomic<platform::Thread*> self{nullptr};
    std::atomic<bool> joinedItself{false};
};

void RecordAndJoinSelf(void* argument) {
    auto* probe = static_cast<ThreadProbe*>(argument);
    probe->seenId = OsPlatform().CurrentThreadId();
    while (probe->self.load() == nullptr) {
        platform::win32::Sleep(1);
    }
    // Waiting for its own end would never return; the thread goes on instead.
    probe->self.load()->Join();
    probe->joinedItself = true;
}

void SleepBriefly(void* argument) {
    platform::win32::Sleep(kShortWaitMs);
    static_cast<std::atomic<bool>*>(argument)->store(true);
}

void CheckThreads(CheckHarness& harness) {
    ThreadProbe probe;
    auto thread = OsPlatform().StartThread(&RecordAndJoinSelf, &probe);
    if (!harness.Check(thread != nullptr, "a thread is started")) {
        return;
    }
    probe.self = thread.get();
    thread->Join();
    harness.Check(probe.joinedItself.load(), "a thread that joins itself goes on");
    harness.Check(probe.seenId.load() == thread->Id() && thread->Id() != OsPlatform().CurrentThreadId(),
                  "the thread's id is the one it sees as its own, and not the starter's");

    std::atomic<bool> finished{false};
    thread = OsPlatform().StartThread(&SleepBriefly, &finished);
    thread.reset();
    harness.Check(finished.load(), "destroying a thread object waits for the thread's end");
}

// The clock on GetTickCount64, and on the 32-bit GetTickCount that a Windows without it has: both
// measure a sleep as long as it lasted.
void CheckClock(CheckHarness& harness) {
    platform::Clock& clock = OsPlatform().GetClock();
    for (const bool fallback : {false, true}) {
        platform::win32::UseTickCountFallback(fallback);
        const char* counter = fallback ? "GetTickCount" : "GetTickCount64";
        const uint64_t before = clock.NowMs();
        clock.SleepMs(kShortWaitMs);
        const uint64_t after = clock.NowMs();
        harness.Check(after >= before + kShortWaitMinimumMs && after < before + 60000,
                      "SleepMs(%u) sleeps as long, by NowMs on %s (%llu ms)", kShortWaitMs, counter,
                      static_cast<unsigned long long>(after - before));
    }
    platform::win32::UseTickCountFallback(false);
}

bool WriteBytes(const char* path, const char* bytes, size_t length) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes, 1, length, file) == length;
    return std::fclose(file) == 0 && written;
}

// Firmware files: only a disk file is read; device paths and pipes are refused by their name, before
// anything is opened, and a DOS device name once it is seen to be no disk file.
void CheckFirmwareFileReading(CheckHarness& harness) {
    using platform::FileMode;
    using platform::FileReadStatus;
    using platform::ReadRegularFile;
    for (const char* path : {"\\\\.\\COM3", "\\\\.\\pipe\\nyq-firmware", "//./COM1",
                             "\\\\?\\GLOBALROOT\\Device\\Null", "NUL", "."}) {
        const platform::FileContents contents = ReadRegularFile(path, 1024, FileMode::kBinary);
        harness.Check(contents.status == FileReadStatus::kNotRegular && !contents.data,
                      "%s is refused as no regular file", path);
    }
    harness.Check(ReadRegularFile("nyq-no-such-firmware.hex", 1024, FileMode::kBinary).status ==
                      FileReadStatus::kNotFound,
                  "a missing file is reported as missing");

    const char* path = "nyq-firmware-check.bin";
    const char bytes[] = {'a', 'b', 0x1A, 'c', 'd'};
    if (!harness.Check(WriteBytes(path, bytes, sizeof bytes), "a file of %u bytes is written",
                       static_cast<unsigned>(sizeof bytes))) {
        return;
    }
    const platform::FileContents binary = ReadRegularFile(path, sizeof bytes, FileMode::kBinary);
    harness.Check(binary.status == FileReadStatus::kRead && binary.size == sizeof bytes &&
                      std::memcmp(binary.data.get(), bytes, sizeof bytes) == 0,
                  "it is read whole in binary");
    const platform::FileContents text = ReadRegularFile(path, sizeof bytes, FileMode::kText);
    harness.Check(text.status == FileReadStatus::kRead && text.size == 2 && text.fileSize == sizeof bytes,
                  "as text it ends at its Ctrl-Z, as the C runtime's text mode reads it");
    const platform::FileContents large = ReadRegularFile(path, sizeof bytes - 1, FileMode::kBinary);
    harness.Check(large.status == FileReadStatus::kTooLarge && !large.data && large.fileSize == sizeof bytes,
                  "above the limit it is refused from its size");
    std::remove(path);
}

// The n of COMn, as OpenSerial takes it; 0 for a name that is no COM port.
int PortNumber(const char* portName) {
    return MatchPortName(portName) + 1;
}

void CheckRefusedDevices(const TestOptions& options, CheckHarness& harness) {
    const int missing = PortNumber(options.missingPortName);
    for (const int number : {0, -1, 100, missing}) {
        harness.Check(OsPlatform().OpenSerial(number) == nullptr, "COM%d cannot be opened", number);
    }
}

bool SameTimeouts(const platform::CommTimeouts& a, const platform::CommTimeouts& b) {
    return a.readIntervalTimeout == b.readIntervalTimeout &&
           a.readTotalTimeoutMultiplier == b.readTotalTimeoutMultiplier &&
           a.readTotalTimeoutConstant == b.readTotalTimeoutConstant &&
           a.writeTotalTimeoutMultiplier == b.writeTotalTimeoutMultiplier &&
           a.writeTotalTimeoutConstant == b.writeTotalTimeoutConstant;
}

// Against the port whose far end answers every byte with that byte exclusive-or 20h.
void CheckDevice(const TestOptions& options, CheckHarness& harness) {
    using platform::LineFunction;
    std::unique_ptr<platform::SerialDevice> device = OsPlatform().OpenSerial(PortNumber(options.portName));
    if (!harness.Check(device != nullptr, "%s is opened as a device", options.portName)) {
        return;
    }
    harness.Check(device->SetupQueues(1024, 1024), "the queues are set up");
    using platform::FlowControl;
    using platform::LineSettings;
    using platform::Parity;
    using platform::StopBits;
    const LineSettings taken[] = {
        {115200, Parity::kNone, 8, StopBits::kOne, FlowControl::kNone},
        {9600, Parity::kEven, 7, StopBits::kTwo, FlowControl::kXonXoff},
        {4800, Parity::kOdd, 5, StopBits::kOneAndHalf, FlowControl::kHardware},
        {1200, Parity::kMark, 5, StopBits::kOne, FlowControl::kNone},
        {300, Parity::kSpace, 6, StopBits::kTwo, FlowControl::kNone},
    };
    for (const LineSettings& settings : taken) {
        harness.Check(device->ApplyLineSettings(settings), "%u baud, %d data bits are put into force",
                      static_cast<unsigned>(settings.baudRate), settings.dataBits);
    }
    harness.Check(
        !device->ApplyLineSettings({9600, Parity::kNone, 8, StopBits::kOneAndHalf, FlowControl::kNone}),
        "1.5 stop bits with 8 data bits are refused");
    harness.Check(!device->ApplyLineSettings({9600, Parity::kNone, 5, StopBits::kTwo, FlowControl::kNone}),
                  "2 stop bits with 5 data bits are refused");
    harness.Check(device->ApplyLineSettings(LineSettings{}), "and 9600,n,8,1 again");

    platform::CommTimeouts timeouts;
    timeouts.readIntervalTimeout = 50;
    timeouts.readTotalTimeoutMultiplier = 20;
    timeouts.readTotalTimeoutConstant = 100;
    timeouts.writeTotalTimeoutMultiplier = 400;
    timeouts.writeTotalTimeoutConstant = 1000;
    platform::CommTimeouts readBack;
    harness.Check(
        device->SetTimeouts(timeouts) && device->GetTimeouts(&readBack) && SameTimeouts(timeouts, readBack),
        "the five timeouts read back as they were set");

    uint32_t modemStatus = 0;
    // Read first: the bits are also an argument of the check's message.
    const bool statusRead = device->GetModemStatus(&modemStatus);
    harness.Check(statusRead && ((modemStatus & platform::kModemCtsOn) != 0) == options.ctsOn,
                  "the modem status shows CTS %s (bits %02Xh)", options.ctsOn ? "on" : "off", modemStatus);
    harness.Check(
        device->EscapeFunction(LineFunction::kClearRts) && device->EscapeFunction(LineFunction::kSetRts) &&
            device->EscapeFunction(LineFunction::kClearDtr) && device->EscapeFunction(LineFunction::kSetDtr),
        "RTS and DTR are lowered and raised");
    harness.Check(device->Purge(platform::kPurgeTxClear | platform::kPurgeRxClear), "both queues are purged");

    uint32_t transferred = 0;
    harness.Check(device->Write("abc", 3, &transferred) && transferred == 3, "3 bytes are written");
    char answer[4] = {};
    uint32_t received = 0;
    while (received < 3 && device->Read(answer + received, 3 - received, &transferred) && transferred > 0) {
        received += transferred;
    }
    harness.Check(received == 3 && std::memcmp(answer, "ABC", 3) == 0, "their answer is read back");

    const Stopwatch silence;
    const bool readOk = device->Read(answer, 4, &transferred);
    const uint64_t silentMs = silence.ElapsedMs();
    // 4 bytes x 20 ms plus 100 ms.
    harness.Check(readOk && transferred == 0 && silentMs >= 150,
                  "a read from a silent line ends empty after its total timeout (%llu ms)",
                  static_cast<unsigned long long>(silentMs));
}

}  // namespace
}  // namespace nyq::wintest

int main(int argc, char** argv) {
    using namespace nyq::wintest;
    TestOptions options;
    if (!ParseTestOptions(argc, argv, false, &options)) {
        return 2;
    }
    CheckHarness harness;
    CheckMutexes(harness);
    CheckThreads(harness);
    CheckClock(harness);
    CheckFirmwareFileReading(harness);
    CheckRefusedDevices(options, harness);
    if (options.portName != nullptr) {
        CheckDevice(options, harness);
    }
    return harness.Finish();
}
