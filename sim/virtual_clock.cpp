// SPDX-License-Identifier: MIT
#include "virtual_clock.h"

#include <chrono>

namespace nyq::sim {

VirtualClock::VirtualClock() {
    drivers.insert(std::this_thread::get_id());
}

void VirtualClock::SleepMs(uint32_t ms) {
    const uint64_t durationUs = static_cast<uint64_t>(ms) * 1000;
    if (Drives()) {
        std::lock_guard<std::mutex> guard(mutex);
        MoveToLocked(nowUs.load() + durationUs);
        return;
    }
    SleepPaced(durationUs);
}

void VirtualClock::AdvanceToUs(uint64_t us) {
    std::lock_guard<std::mutex> guard(mutex);
    MoveToLocked(us);
}

void VirtualClock::DriveFromThisThread() {
    std::lock_guard<std::mutex> guard(mutex);
    drivers.insert(std::this_thread::get_id());
}

bool VirtualClock::WaitForUs(uint64_t us, uint32_t realLimitMs) {
    std::unique_lock<std::mutex> lock(mutex);
    return moved.wait_for(lock, std::chrono::milliseconds(realLimitMs), [&] { return nowUs.load() >= us; });
}

uint64_t VirtualClock::PacedSleeps() const {
    std::lock_guard<std::mutex> guard(mutex);
    return pacedSleeps;
}

size_t VirtualClock::PacedSleepers() const {
    std::lock_guard<std::mutex> guard(mutex);
    return sleepEnds.size();
}

bool VirtualClock::Drives() const {
    std::lock_guard<std::mutex> guard(mutex);
    return drivers.count(std::this_thread::get_id()) != 0;
}

void VirtualClock::SleepPaced(uint64_t durationUs) {
    if (durationUs == 0) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    const uint64_t end = nowUs.load() + durationUs;
    const auto mine = sleepEnds.insert(end);
    ++pacedSleeps;
    while (nowUs.load() < end) {
        const uint64_t before = nowUs.load();
        const bool woken =
            moved.wait_for(lock, std::chrono::microseconds(idleGraceUs.load())) == std::cv_status::no_timeout;
        if (!woken && nowUs.load() == before) {
            // Time stood still for a whole grace: nobody is driving it, so the earliest sleep ends.
            MoveToLocked(*sleepEnds.begin());
        }
    }
    sleepEnds.erase(mine);
}

void VirtualClock::MoveToLocked(uint64_t us) {
    // Time only changes with `mutex` held, so no other change can come between the test and the store.
    if (us > nowUs.load()) {
        nowUs.store(us);
    }
    moved.notify_all();
}

}  // namespace nyq::sim
