// SPDX-License-Identifier: MIT
#include "ps2_controller.h"

#include <algorithm>
#include <cstring>

#include "platform/held_lock.h"

namespace nyq::sim {
namespace {

// How often the delivery thread looks for due codes, and the waits of Settle, in real time.
constexpr uint32_t kPollMs = 1;

// The status byte besides the input-buffer flag: system flag set, keyboard not inhibited.
constexpr uint8_t kStatusIdle = 0x14;

}  // namespace

SimPs2Controller::SimPs2Controller(platform::Clock& clock, platform::Platform& host)
    : clock(clock), host(host), lock(host.NewMutex()) {
    thread = host.StartThread(&SimPs2Controller::DeliveryThread, this);
}

SimPs2Controller::~SimPs2Controller() {
    stopping.store(true);
    if (thread) {
        thread->Join();
    }
}

void SimPs2Controller::DeliveryThread(void* controller) {
    auto* self = static_cast<SimPs2Controller*>(controller);
    platform::Clock& realTime = self->host.GetClock();
    while (!self->stopping.load()) {
        if (!self->DeliverDue()) {
            realTime.SleepMs(kPollMs);
        }
    }
}

bool SimPs2Controller::DeliverDue() {
    bool any = false;
    for (;;) {
        uint8_t code = 0;
        {
            platform::HeldLock held(lock.get(), platform::kWaitForever);
            if (pending.empty() || pending.front().dueMs > clock.NowMs()) {
                return any;
            }
            code = pending.front().code;
            pending.pop_front();
            ++taken;
        }
        const platform::ScanCodeHook current = hook.load();
        if (current != nullptr) {
            current(code);
        }
        delivered.fetch_add(1);
        any = true;
    }
}

void SimPs2Controller::Settle() {
    uint64_t target = 0;
    {
        platform::HeldLock held(lock.get(), platform::kWaitForever);
        const uint64_t now = clock.NowMs();
        target = taken +
                 static_cast<uint64_t>(std::count_if(pending.begin(), pending.end(),
                                                     [now](const PendingCode& p) { return p.dueMs <= now; }));
    }
    platform::Clock& realTime = host.GetClock();
    while (delivered.load() < target && thread) {
        realTime.SleepMs(kPollMs);
    }
}

void SimPs2Controller::Emit(uint8_t code, uint32_t afterMs) {
    platform::HeldLock held(lock.get(), platform::kWaitForever);
    const uint64_t from = std::max(clock.NowMs(), pending.empty() ? 0 : lastDueMs);
    lastDueMs = from + afterMs;
    pending.push_back(PendingCode{lastDueMs, code});
}

void SimPs2Controller::Deliver(const std::vector<uint8_t>& codes, uint32_t gapMs, uint32_t firstAfterMs) {
    bool first = true;
    for (const uint8_t code : codes) {
        Emit(code, first ? firstAfterMs : gapMs);
        first = false;
    }
    Settle();
}

std::vector<uint8_t> SimPs2Controller::DataPortBytes() const {
    platform::HeldLock held(lock.get(), platform::kWaitForever);
    return dataPortBytes;
}

void SimPs2Controller::ClearDataPortBytes() {
    platform::HeldLock held(lock.get(), platform::kWaitForever);
    dataPortBytes.clear();
}

void SimPs2Controller::CheckHandle(platform::HardwareHandle handle) {
    if (handle != &handleTag || !handleOpen.load()) {
        wrongHandles.fetch_add(1);
    }
}

platform::HardwareHandle SimPs2Controller::OpenTVicHW32(platform::HardwareHandle reserved,
                                                        const char* serviceName, const char* deviceName) {
    expectedNames.store(reserved == nullptr && serviceName != nullptr && deviceName != nullptr &&
                        std::strcmp(serviceName, platform::kHardwareServiceName) == 0 &&
                        std::strcmp(deviceName, platform::kHardwareDeviceName) == 0);
    if (openFails.load() || !lock || !thread) {
        return nullptr;
    }
    openCount.fetch_add(1);
    handleOpen.store(true);
    return &handleTag;
}

void SimPs2Controller::CloseTVicHW32(platform::HardwareHandle handle) {
    CheckHandle(handle);
    handleOpen.store(false);
    closeCount.fetch_add(1);
}

void SimPs2Controller::HookKeyboard(platform::HardwareHandle handle, platform::ScanCodeHook newHook) {
    CheckHandle(handle);
    hook.store(newHook);
}

void SimPs2Controller::UnhookKeyboard(platform::HardwareHandle handle) {
    CheckHandle(handle);
    hook.store(nullptr);
}

void SimPs2Controller::SetHardAccess(platform::HardwareHandle handle, bool enabled) {
    CheckHandle(handle);
    hardAccess.store(enabled);
}

void SimPs2Controller::PutScanCode(platform::HardwareHandle handle, uint8_t /*code*/) {
    CheckHandle(handle);
}

uint8_t SimPs2Controller::GetScanCode(platform::HardwareHandle handle) {
    CheckHandle(handle);
    return 0;
}

uint8_t SimPs2Controller::GetPortByte(platform::HardwareHandle handle, uint16_t port) {
    CheckHandle(handle);
    if (port != platform::kKeyboardStatusPort) {
        return 0xFF;
    }
    statusReads.fetch_add(1);
    platform::HeldLock held(lock.get(), platform::kWaitForever);
    bool full = inputStuck.load();
    if (busyReadsLeft > 0) {
        --busyReadsLeft;
        full = true;
    }
    return static_cast<uint8_t>(kStatusIdle | (full ? platform::kInputBufferFull : 0));
}

void SimPs2Controller::SetPortByte(platform::HardwareHandle handle, uint16_t port, uint8_t value) {
    CheckHandle(handle);
    if (port != platform::kKeyboardDataPort) {
        return;
    }
    {
        platform::HeldLock held(lock.get(), platform::kWaitForever);
        if (busyReadsLeft > 0 || inputStuck.load()) {
            bytesWhileFull.fetch_add(1);
        }
        busyReadsLeft = busyReadsPerByte.load();
        if (bytesUntilStuck.load() > 0 && bytesUntilStuck.fetch_sub(1) == 1) {
            inputStuck.store(true);
        }
        dataPortBytes.push_back(value);
        reader.Receive(value);
    }
    Settle();
}

}  // namespace nyq::sim
