// SPDX-License-Identifier: MIT
// A simulated PC/AT (8042-compatible) keyboard controller with the PS/2 reader behind it, in place of
// the hardware-access library. Bytes written to port 60h go to the reader; port 64h shows the input
// buffer as full for a few reads after each byte (or for ever, on request); the reader's answer codes
// reach the installed keyboard hook from a thread of the controller's own, at the times the reader
// gives them, as the real hook delivers them.
//
// So that tests see the same thing on every run, no call into the controller, and no pause on its
// PauseClock, returns before every code due by then has been handed to the hook: the rings hold what a
// real line would have delivered by that moment, however the threads are scheduled.
//
// Built from the library's platform table only (its mutex, threads and the system's clock for the
// delivery thread's polling), so that the stand-in TVicHW32.dll for Windows builds it too.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/hardware_access.h"
#include "platform/platform.h"
#include "ps2_reader.h"

namespace nyq::sim {

class SimPs2Controller final : public platform::HardwareAccess, private Ps2AnswerSink {
  public:
    // Answers are due in the time of `clock` (a virtual clock in tests); `host` supplies the lock, the
    // delivery thread and the real time it polls in. Both must outlive the controller.
    explicit SimPs2Controller(platform::Clock& clock, platform::Platform& host = platform::OsPlatform());
    SimPs2Controller(const SimPs2Controller&) = delete;
    SimPs2Controller& operator=(const SimPs2Controller&) = delete;
    ~SimPs2Controller() override;

    // The reader behind the controller; change its behaviour before the command that is to see it.
    SimPs2Reader& Reader() { return reader; }

    // The clock for a channel's pauses: `clock`, settled after every pause.
    platform::Clock& PauseClock() { return pauseClock; }

    // After each byte written to port 60h the input buffer shows full for this many status reads.
    void SetInputBusyReads(int reads) { busyReadsPerByte.store(reads); }
    // The input buffer shows full on every read, as on a controller that hangs.
    void SetInputStuck(bool stuck) { inputStuck.store(stuck); }
    // The input buffer stays full once `count` more bytes have been written.
    void SetStuckAfterBytes(int count) { bytesUntilStuck.store(count); }
    // OpenTVicHW32 fails, as without the driver.
    void SetOpenFails(bool fails) { openFails.store(fails); }

    // Codes for the hook as if the reader had sent them unasked: the first `firstAfterMs` from now,
    // the others `gapMs` apart. Returns once the codes due by now are delivered.
    void Deliver(const std::vector<uint8_t>& codes, uint32_t gapMs, uint32_t firstAfterMs = 0);
    // Hands every code due by now to the hook before it returns.
    void Settle();

    // What the library did.
    std::vector<uint8_t> DataPortBytes() const;
    void ClearDataPortBytes();
    int OpenCount() const { return openCount.load(); }
    int CloseCount() const { return closeCount.load(); }
    bool Hooked() const { return hook.load() != nullptr; }
    bool HardAccess() const { return hardAccess.load(); }
    int StatusReads() const { return statusReads.load(); }
    // Bytes written to port 60h while the input buffer showed full, and calls with another handle than
    // the one OpenTVicHW32 gave or after it was closed: both faults of the caller.
    int BytesWrittenWhileFull() const { return bytesWhileFull.load(); }
    int CallsWithWrongHandle() const { return wrongHandles.load(); }
    // The service and device names of the last OpenTVicHW32.
    bool OpenedWithExpectedNames() const { return expectedNames.load(); }
    // Codes handed to the hook so far.
    uint64_t Delivered() const { return delivered.load(); }

    platform::HardwareHandle OpenTVicHW32(platform::HardwareHandle reserved, const char* serviceName,
                                          const char* deviceName) override;
    void CloseTVicHW32(platform::HardwareHandle handle) override;
    void HookKeyboard(platform::HardwareHandle handle, platform::ScanCodeHook newHook) override;
    void UnhookKeyboard(platform::HardwareHandle handle) override;
    void SetHardAccess(platform::HardwareHandle handle, bool enabled) override;
    void PutScanCode(platform::HardwareHandle handle, uint8_t code) override;
    uint8_t GetScanCode(platform::HardwareHandle handle) override;
    uint8_t GetPortByte(platform::HardwareHandle handle, uint16_t port) override;
    void SetPortByte(platform::HardwareHandle handle, uint16_t port, uint8_t value) override;

  private:
    class SettlingClock final : public platform::Clock {
      public:
        explicit SettlingClock(SimPs2Controller& controller) : controller(controller) {}
        uint64_t NowMs() override { return controller.clock.NowMs(); }
        void SleepMs(uint32_t ms) override {
            controller.clock.SleepMs(ms);
            controller.Settle();
        }

      private:
        SimPs2Controller& controller;
    };

    struct PendingCode {
        uint64_t dueMs;
        uint8_t code;
    };

    void Emit(uint8_t code, uint32_t afterMs) override;
    void CheckHandle(platform::HardwareHandle handle);
    static void DeliveryThread(void* controller);
    // Hands the codes due by now to the hook; false when there was none.
    bool DeliverDue();

    platform::Clock& clock;
    platform::Platform& host;
    SettlingClock pauseClock{*this};
    SimPs2Reader reader{*this};
    std::unique_ptr<platform::Mutex> lock;
    std::unique_ptr<platform::Thread> thread;
    // Under `lock`: the codes not yet delivered, in the order of their times, the time of the last one
    // queued, and what was written to port 60h.
    std::deque<PendingCode> pending;
    uint64_t lastDueMs = 0;
    uint64_t taken = 0;
    std::vector<uint8_t> dataPortBytes;
    int busyReadsLeft = 0;

    std::atomic<platform::ScanCodeHook> hook{nullptr};
    std::atomic<uint64_t> delivered{0};
    std::atomic<bool> stopping{false};
    std::atomic<int> busyReadsPerByte{2};
    std::atomic<bool> inputStuck{false};
    std::atomic<int> bytesUntilStuck{0};
    std::atomic<bool> openFails{false};
    std::atomic<int> openCount{0};
    std::atomic<int> closeCount{0};
    std::atomic<bool> hardAccess{false};
    std::atomic<int> statusReads{0};
    std::atomic<int> bytesWhileFull{0};
    std::atomic<int> wrongHandles{0};
    std::atomic<bool> expectedNames{false};
    std::atomic<bool> handleOpen{false};
    int handleTag = 0;
};

}  // namespace nyq::sim
