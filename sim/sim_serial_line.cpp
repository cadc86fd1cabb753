// SPDX-License-Identifier: MIT
#include "sim_serial_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/mode_definition.h"
#include "platform/read_timer.h"
#include "sim_serial_device.h"

namespace nyq::sim {
namespace {

constexpr uint64_t kBitsPerByte = 10;
constexpr uint64_t kNever = UINT64_MAX;

uint64_t SteadyNowUs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint64_t MsToUs(uint64_t ms) {
    return ms == platform::ReadTimer::kNoDeadline ? kNever : ms * 1000;
}

}  // namespace

SimSerialLine::SimSerialLine(VirtualClock* virtualClock) : virtualClock(virtualClock) {
    settings.baudRate = 115200;
}

SimSerialLine::~SimSerialLine() = default;

uint64_t SimSerialLine::NowUs() const {
    return virtualClock != nullptr ? virtualClock->NowUs() : SteadyNowUs();
}

uint64_t SimSerialLine::ByteTimeUs() const {
    if (!lineSpeedModel || settings.baudRate == 0) {
        return 0;
    }
    return (kBitsPerByte * 1000000 + settings.baudRate - 1) / settings.baudRate;
}

void SimSerialLine::WaitUntilUsOnly(std::unique_lock<std::mutex>& lock, uint64_t us) {
    if (virtualClock != nullptr) {
        virtualClock->AdvanceToUs(us);
        return;
    }
    const uint64_t now = SteadyNowUs();
    if (us > now) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(us - now));
        lock.lock();
    }
}

void SimSerialLine::WaitUntilUs(std::unique_lock<std::mutex>& lock, uint64_t us) {
    if (virtualClock != nullptr) {
        virtualClock->AdvanceToUs(us);
        return;
    }
    if (us == kNever) {
        bytesQueued.wait(lock);
        return;
    }
    const uint64_t now = SteadyNowUs();
    if (us > now) {
        bytesQueued.wait_for(lock, std::chrono::microseconds(us - now));
    }
}

void SimSerialLine::SetReaderSide(ReaderSide* side) {
    std::lock_guard<std::mutex> guard(mutex);
    readerSide = side;
}

void SimSerialLine::SendToHost(const uint8_t* data, size_t length, uint64_t atUs) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        uint64_t at = std::max(atUs, NowUs());
        const uint64_t byteTime = ByteTimeUs();
        if (byteTime != 0) {
            at = std::max(at, toHostBusyUntilUs);
        }
        for (size_t i = 0; i < length; ++i) {
            at += byteTime;
            forHost.push_back(PendingByte{data[i], at});
        }
        toHostBusyUntilUs = at;
    }
    bytesQueued.notify_all();
}

void SimSerialLine::SetCts(bool on) {
    std::lock_guard<std::mutex> guard(mutex);
    cts = on;
}

void SimSerialLine::SetDsr(bool on) {
    std::lock_guard<std::mutex> guard(mutex);
    dsr = on;
}

void SimSerialLine::SetRing(bool on) {
    std::lock_guard<std::mutex> guard(mutex);
    ring = on;
}

void SimSerialLine::SetCarrier(bool on) {
    std::lock_guard<std::mutex> guard(mutex);
    carrier = on;
}

bool SimSerialLine::Rts() const {
    std::lock_guard<std::mutex> guard(mutex);
    return rts;
}

bool SimSerialLine::Dtr() const {
    std::lock_guard<std::mutex> guard(mutex);
    return dtr;
}

std::vector<uint8_t> SimSerialLine::HostBytes() const {
    std::lock_guard<std::mutex> guard(mutex);
    return hostBytes;
}

void SimSerialLine::ClearHostBytes() {
    std::lock_guard<std::mutex> guard(mutex);
    hostBytes.clear();
}

size_t SimSerialLine::PendingForHost() const {
    std::lock_guard<std::mutex> guard(mutex);
    return forHost.size();
}

int SimSerialLine::PurgeCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return purgeCount;
}

int SimSerialLine::OpenCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return openCount;
}

bool SimSerialLine::IsOpen() const {
    std::lock_guard<std::mutex> guard(mutex);
    return deviceOpen;
}

std::string SimSerialLine::LastDefinition() const {
    std::lock_guard<std::mutex> guard(mutex);
    return lastDefinition;
}

platform::LineSettings SimSerialLine::Settings() const {
    std::lock_guard<std::mutex> guard(mutex);
    return settings;
}

platform::CommTimeouts SimSerialLine::Timeouts() const {
    std::lock_guard<std::mutex> guard(mutex);
    return timeouts;
}

void SimSerialLine::SetFaults(const LineFaults& newFaults) {
    std::lock_guard<std::mutex> guard(mutex);
    faults = newFaults;
}

LineFaults SimSerialLine::Faults() const {
    std::lock_guard<std::mutex> guard(mutex);
    return faults;
}

void SimSerialLine::SetLineSpeedModel(bool on) {
    std::lock_guard<std::mutex> guard(mutex);
    lineSpeedModel = on;
}

void SimSerialLine::HoldReads(bool on) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        readsHeld = on;
        readPermits = 0;
    }
    readGate.notify_all();
}

bool SimSerialLine::WaitForHeldRead(uint32_t limitMs) {
    std::unique_lock<std::mutex> lock(mutex);
    return readGate.wait_for(lock, std::chrono::milliseconds(limitMs),
                             [&] { return readsWaiting > readPermits; });
}

void SimSerialLine::LetOneReadThrough() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++readPermits;
    }
    readGate.notify_all();
}

std::unique_ptr<platform::SerialDevice> SimSerialLine::OpenDevice() {
    std::lock_guard<std::mutex> guard(mutex);
    // A COM port is held by one opener at a time.
    if (faults.failOpen || deviceOpen) {
        errno = deviceOpen ? EBUSY : EIO;
        return nullptr;
    }
    deviceOpen = true;
    transfersCancelled = false;
    ++openCount;
    return std::make_unique<SimSerialDevice>(shared_from_this());
}

void SimSerialLine::ReleaseDevice() {
    std::lock_guard<std::mutex> guard(mutex);
    deviceOpen = false;
}

bool SimSerialLine::ApplyLineSettings(const platform::LineSettings& newSettings) {
    std::lock_guard<std::mutex> guard(mutex);
    char definition[platform::kModeDefinitionSize];
    if (faults.refuseLineSettings || !platform::IsSupported(newSettings) ||
        !platform::FormatModeDefinition(newSettings, definition)) {
        return false;
    }
    settings = newSettings;
    lastDefinition = definition;
    return true;
}

bool SimSerialLine::SetTimeouts(const platform::CommTimeouts& newTimeouts) {
    std::lock_guard<std::mutex> guard(mutex);
    if (faults.failSetTimeouts) {
        return false;
    }
    timeouts = newTimeouts;
    return true;
}

bool SimSerialLine::GetTimeouts(platform::CommTimeouts* out) const {
    std::lock_guard<std::mutex> guard(mutex);
    if (faults.failGetTimeouts || out == nullptr) {
        return false;
    }
    *out = timeouts;
    return true;
}

bool SimSerialLine::Purge(uint32_t flags) {
    std::lock_guard<std::mutex> guard(mutex);
    if (faults.failPurge) {
        return false;
    }
    ++purgeCount;
    if ((flags & platform::kPurgeRxClear) != 0) {
        // Bytes still on the wire are not in the queue yet and survive the purge.
        const uint64_t now = NowUs();
        while (!forHost.empty() && forHost.front().availableUs <= now) {
            forHost.pop_front();
        }
    }
    return true;
}

bool SimSerialLine::EscapeFunction(platform::LineFunction function) {
    ReaderSide* side = nullptr;
    bool rtsNow = false;
    bool dtrNow = false;
    uint64_t at = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (faults.failEscape) {
            return false;
        }
        switch (function) {
            case platform::LineFunction::kSetRts:
                rts = true;
                break;
            case platform::LineFunction::kClearRts:
                rts = false;
                break;
            case platform::LineFunction::kSetDtr:
                dtr = true;
                break;
            case platform::LineFunction::kClearDtr:
                dtr = false;
                break;
            default:
                return false;
        }
        side = readerSide;
        rtsNow = rts;
        dtrNow = dtr;
        at = NowUs();
    }
    if (side != nullptr) {
        side->OnHostLines(*this, rtsNow, dtrNow, at);
    }
    return true;
}

bool SimSerialLine::GetModemStatus(uint32_t* status) const {
    std::lock_guard<std::mutex> guard(mutex);
    if (faults.failModemStatus || status == nullptr) {
        return false;
    }
    *status = (cts ? platform::kModemCtsOn : 0) | (dsr ? platform::kModemDsrOn : 0) |
              (ring ? platform::kModemRingOn : 0) | (carrier ? platform::kModemRlsdOn : 0);
    return true;
}

bool SimSerialLine::Read(void* buffer, uint32_t length, uint32_t* transferred) {
    return ReadBytes(buffer, length, transferred, false);
}

bool SimSerialLine::ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) {
    return ReadBytes(byte, 1, transferred, true);
}

void SimSerialLine::InterruptRead() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        readInterrupted = true;
    }
    bytesQueued.notify_all();
}

void SimSerialLine::CancelTransfers() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        transfersCancelled = true;
        ++cancels;
    }
    bytesQueued.notify_all();
    readGate.notify_all();
}

int SimSerialLine::Cancels() const {
    std::lock_guard<std::mutex> guard(mutex);
    return cancels;
}

void SimSerialLine::ClearReadInterrupt() {
    std::lock_guard<std::mutex> guard(mutex);
    readInterrupted = false;
}

int SimSerialLine::InterruptedReads() const {
    std::lock_guard<std::mutex> guard(mutex);
    return interruptedReads;
}

bool SimSerialLine::ReadBytes(void* buffer, uint32_t length, uint32_t* transferred, bool interruptible) {
    std::unique_lock<std::mutex> lock(mutex);
    *transferred = 0;
    if (transfersCancelled) {
        return true;
    }
    if (readsHeld) {
        ++readsWaiting;
        readGate.notify_all();
        readGate.wait(lock, [&] { return readPermits > 0 || !readsHeld || transfersCancelled; });
        readPermits -= readPermits > 0 && !transfersCancelled ? 1 : 0;
        --readsWaiting;
        if (transfersCancelled) {
            return true;
        }
    }
    if (faults.failReads) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t startUs = NowUs();
    const platform::ReadTimer timer(timeouts, length, startUs / 1000);
    uint32_t got = 0;
    uint64_t lastByteUs = startUs;
    for (;;) {
        const uint64_t now = NowUs();
        while (got < length && !forHost.empty() && forHost.front().availableUs <= now) {
            out[got++] = forHost.front().value;
            lastByteUs = std::max(forHost.front().availableUs, startUs);
            forHost.pop_front();
        }
        *transferred = got;
        if (got == length || timer.ReturnsWithWhatIsThere(got)) {
            return true;
        }
        const uint64_t deadline = MsToUs(timer.Deadline(got, lastByteUs / 1000));
        if (now >= deadline) {
            return true;
        }
        if (interruptible && readInterrupted) {
            ++interruptedReads;
            return true;
        }
        if (transfersCancelled) {
            return true;
        }
        const uint64_t nextArrival = forHost.empty() ? kNever : forHost.front().availableUs;
        if (virtualClock != nullptr && nextArrival == kNever && deadline == kNever) {
            // Nothing will ever come in virtual time; a real line would wait for ever.
            return true;
        }
        WaitUntilUs(lock, std::min(nextArrival, deadline));
    }
}

bool SimSerialLine::Write(const void* data, uint32_t length, uint32_t* transferred) {
    ReaderSide* side = nullptr;
    uint64_t arrivalUs = 0;
    uint32_t accepted = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        *transferred = 0;
        if (transfersCancelled) {
            return true;
        }
        if (faults.failWrites) {
            return false;
        }
        accepted = length;
        if (faults.writeLimit >= 0) {
            accepted = std::min(accepted, static_cast<uint32_t>(faults.writeLimit));
        }
        const uint64_t byteTime = ByteTimeUs();
        const uint64_t now = NowUs();
        if (byteTime != 0) {
            // Only what fits in the write timeout goes out.
            const uint64_t total = static_cast<uint64_t>(timeouts.writeTotalTimeoutMultiplier) * length +
                                   timeouts.writeTotalTimeoutConstant;
            const uint64_t start = std::max(now, toReaderBusyUntilUs);
            if (total != 0) {
                const uint64_t budgetUs = total * 1000 - std::min(total * 1000, start - now);
                accepted = static_cast<uint32_t>(std::min<uint64_t>(accepted, budgetUs / byteTime));
            }
            arrivalUs = start + byteTime * accepted;
            toReaderBusyUntilUs = arrivalUs;
        } else {
            arrivalUs = now;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        hostBytes.insert(hostBytes.end(), bytes, bytes + accepted);
        side = readerSide;
        if (byteTime != 0) {
            WaitUntilUsOnly(lock, arrivalUs);
        }
    }
    *transferred = accepted;
    if (side != nullptr && accepted > 0) {
        side->OnHostBytes(*this, static_cast<const uint8_t*>(data), accepted, arrivalUs);
    }
    return true;
}

}  // namespace nyq::sim
