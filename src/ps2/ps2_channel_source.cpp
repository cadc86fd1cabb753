// SPDX-License-Identifier: MIT
#include "ps2/ps2_channel_source.h"

#include <atomic>
#include <new>
#include <utility>

namespace nyq::ps2 {
namespace {

// The simulated controller put in place, if any. Set before the channels that use it are opened, so
// two atomics suffice: the clock is stored before the hardware and read after it.
std::atomic<platform::HardwareAccess*> chosenHardware{nullptr};
std::atomic<platform::Clock*> chosenClock{nullptr};

}  // namespace

void UseHardwareForNewChannels(platform::HardwareAccess* hardware, platform::Clock* clock) {
    chosenClock.store(clock);
    chosenHardware.store(hardware);
}

CNYQPS2* OpenChannel(std::shared_ptr<platform::HardwareAccess> hardware, platform::Clock& clock) {
    if (!hardware) {
        return nullptr;
    }
    auto* channel = new (std::nothrow) CNYQPS2(std::move(hardware), clock);
    if (channel != nullptr && !channel->Open()) {
        delete channel;
        channel = nullptr;
    }
    return channel;
}

CNYQPS2* OpenChannelForHost() {
    platform::HardwareAccess* simulated = chosenHardware.load();
    platform::Clock* clock = chosenClock.load();
    platform::Clock& pauses = clock != nullptr ? *clock : platform::OsPlatform().GetClock();
    if (simulated != nullptr) {
        // The seam's owner keeps the controller alive; the channel only borrows it.
        return OpenChannel(
            std::shared_ptr<platform::HardwareAccess>(simulated, [](platform::HardwareAccess*) {}), pauses);
    }
    return OpenChannel(platform::NewOsHardwareAccess(), platform::OsPlatform().GetClock());
}

}  // namespace nyq::ps2
