#include "virtual_clock.h"

namespace nyq::sim {

void VirtualClock::AdvanceToUs(uint64_t us) {
    uint64_t current = nowUs.load();
    while (current < us && !nowUs.compare_exchange_weak(current, us)) {
    }
}

}  // namespace nyq::sim
