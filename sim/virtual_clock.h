// A clock whose time moves only when someone waits on it: sleeps and timeouts cost no real time, so
// tests of the fixed waits run at once and still see every millisecond of them.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace nyq::sim {

class VirtualClock final : public platform::Clock {
  public:
    uint64_t NowMs() override { return NowUs() / 1000; }
    void SleepMs(uint32_t ms) override { nowUs.fetch_add(static_cast<uint64_t>(ms) * 1000); }

    uint64_t NowUs() const { return nowUs.load(); }
    // Moves time forward to `us`; never back.
    void AdvanceToUs(uint64_t us);

  private:
    // Starts away from zero so that "no time yet" is never mistaken for a moment.
    std::atomic<uint64_t> nowUs{1000000};
};

}  // namespace nyq::sim
