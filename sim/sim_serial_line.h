// SPDX-License-Identifier: MIT
// A simulated serial line between the library (the host side, reached as a COM device through
// SimPlatform) and a ReaderSide. It keeps the Win32 timeout semantics, the modem lines (the reader drives
// CTS, DSR, RI and DCD and sees RTS and DTR), an optional line-speed model in which each byte takes 10
// bit times at the baud rate in force, and faults that tests switch on.
//
// Time is real unless the line is given a VirtualClock; then a wait for bytes that are due later moves
// the clock to them, and a timeout moves it to its end, so reads never block. In that mode only bytes
// already sent (or due later) count: nothing another thread sends during the wait is waited for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/line_settings.h"
#include "platform/platform.h"
#include "reader_side.h"
#include "virtual_clock.h"

namespace nyq::sim {

// Faults of the host side's calls; each makes the call report failure (or, for writeLimit, accept
// only that many bytes of each write).
struct LineFaults {
    bool failOpen = false;
    bool refuseLineSettings = false;
    bool failSetTimeouts = false;
    bool failGetTimeouts = false;
    bool failEscape = false;
    bool failModemStatus = false;
    bool failPurge = false;
    bool failReads = false;
    bool failWrites = false;
    int writeLimit = -1;  // -1: no limit
};

class SimSerialLine : public std::enable_shared_from_this<SimSerialLine> {
  public:
    explicit SimSerialLine(VirtualClock* virtualClock = nullptr);
    SimSerialLine(const SimSerialLine&) = delete;
    SimSerialLine& operator=(const SimSerialLine&) = delete;
    ~SimSerialLine();

    // --- the reader's side ---
    // Not owned; must outlive the line's use. Null: the host's bytes go nowhere.
    void SetReaderSide(ReaderSide* readerSide);
    // Queues bytes for the host; they arrive at `atUs` (0: now), spaced by the line speed when that model is
    // on.
    void SendToHost(const uint8_t* data, size_t length, uint64_t atUs = 0);
    void SendToHost(const std::vector<uint8_t>& data, uint64_t atUs = 0) {
        SendToHost(data.data(), data.size(), atUs);
    }
    void SetCts(bool on);
    void SetDsr(bool on);
    void SetRing(bool on);
    void SetCarrier(bool on);
    bool Rts() const;
    bool Dtr() const;

    // --- what tests observe ---
    std::vector<uint8_t> HostBytes() const;  // everything the host wrote, in order
    void ClearHostBytes();
    size_t PendingForHost() const;  // bytes queued for the host, arrived or not
    int PurgeCount() const;
    int OpenCount() const;  // successful opens so far
    bool IsOpen() const;
    // The last settings the host applied, and the mode-command definition that stands for them.
    std::string LastDefinition() const;
    platform::LineSettings Settings() const;
    platform::CommTimeouts Timeouts() const;

    void SetFaults(const LineFaults& faults);
    LineFaults Faults() const;
    // With the model on, each byte takes 10 bit times at the baud rate in force, both ways, and a host
    // write returns once its bytes are on the wire.
    void SetLineSpeedModel(bool on);
    // While on, every host read waits at its start, in real time, until the test lets it through: a read
    // then stays in progress (with the session's locks held) as long as the test wants.
    void HoldReads(bool on);
    // Waits in real time up to `limitMs` for a held read that has not been let through yet; true if one is
    // waiting.
    bool WaitForHeldRead(uint32_t limitMs);
    // Lets one held read go on.
    void LetOneReadThrough();

    uint64_t NowUs() const;

    // --- the host's side, for SimSerialDevice ---
    std::unique_ptr<platform::SerialDevice> OpenDevice();
    void ReleaseDevice();
    bool ApplyLineSettings(const platform::LineSettings& settings);
    bool SetTimeouts(const platform::CommTimeouts& timeouts);
    bool GetTimeouts(platform::CommTimeouts* timeouts) const;
    bool Purge(uint32_t flags);
    bool EscapeFunction(platform::LineFunction function);
    bool GetModemStatus(uint32_t* status) const;
    bool Read(void* buffer, uint32_t length, uint32_t* transferred);
    bool Write(const void* data, uint32_t length, uint32_t* transferred);
    // A read of one byte that InterruptRead ends early, as if its timeouts had passed.
    bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred);
    void InterruptRead();
    void ClearReadInterrupt();
    // Ends every transfer of the device in progress and makes every later one return at once, until the
    // next open of the line.
    void CancelTransfers();
    // How often a device of the line has cancelled its transfers.
    int Cancels() const;
    // Reads that InterruptRead has ended so far.
    int InterruptedReads() const;

  private:
    struct PendingByte {
        uint8_t value;
        uint64_t availableUs;
    };

    uint64_t ByteTimeUs() const;
    bool ReadBytes(void* buffer, uint32_t length, uint32_t* transferred, bool interruptible);
    // Waits until `us` or until new bytes are queued; in virtual time, moves the clock to `us`.
    void WaitUntilUs(std::unique_lock<std::mutex>& lock, uint64_t us);
    void WaitUntilUsOnly(std::unique_lock<std::mutex>& lock, uint64_t us);

    VirtualClock* virtualClock;
    mutable std::mutex mutex;
    std::condition_variable bytesQueued;
    std::condition_variable readGate;
    bool readsHeld = false;
    int readsWaiting = 0;
    int readPermits = 0;
    bool readInterrupted = false;
    int interruptedReads = 0;
    bool transfersCancelled = false;
    int cancels = 0;
    ReaderSide* readerSide = nullptr;
    std::deque<PendingByte> forHost;
    std::vector<uint8_t> hostBytes;
    uint64_t toHostBusyUntilUs = 0;
    uint64_t toReaderBusyUntilUs = 0;
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool carrier = false;
    bool rts = false;
    bool dtr = false;
    bool deviceOpen = false;
    int openCount = 0;
    int purgeCount = 0;
    bool lineSpeedModel = false;
    std::string lastDefinition;
    platform::LineSettings settings;
    platform::CommTimeouts timeouts;
    LineFaults faults;
};

}  // namespace nyq::sim
