// SPDX-License-Identifier: MIT
// Waits in real time, with a generous limit, for something that another thread brings about at a moment
// the test cannot know: a thread left to end on its own, the last reference of a session let go.
#pragma once

#include <chrono>
#include <thread>

namespace nyq::testing {

template <typename Condition>
bool EventuallyTrue(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace nyq::testing
