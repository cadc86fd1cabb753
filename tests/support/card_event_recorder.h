// SPDX-License-Identifier: MIT
// A host's card-event callback for tests: it records every call (reader, event, value) and may react
// inside the callback on the watcher thread, the way a host's code would run there. Waits for events
// are in real time with generous limits; on a virtual clock the watcher moves time on its own while a
// test waits (sim/virtual_clock.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "NYQLib.h"

namespace nyq::testing {

struct CardEvent {
    NYQHandle reader;
    int event;
    NYQParam param;
};

class CardEventRecorder {
  public:
    // Runs on the watcher thread inside the callback; the call is recorded once it has returned, so a
    // test that has seen the call also sees what the reaction did.
    using Reaction = std::function<void(NYQHandle reader, int event)>;

    static constexpr std::chrono::milliseconds kPatience{10000};

    // The callback to register, with Param() as the host value.
    static void NYQ_CALLBACK Record(NYQHandle reader, int event, NYQParam param) {
        // The host value carries the recorder's address, as a host's own value would carry its context.
        reinterpret_cast<CardEventRecorder*>(param)->Add(  // NOLINT(performance-no-int-to-ptr)
            CardEvent{reader, event, param});
    }
    NYQParam Param() { return reinterpret_cast<NYQParam>(this); }

    void SetReaction(Reaction newReaction) {
        std::lock_guard<std::mutex> guard(mutex);
        reaction = std::move(newReaction);
    }

    std::vector<CardEvent> Events() const {
        std::lock_guard<std::mutex> guard(mutex);
        return events;
    }
    size_t Count(int event) const {
        std::lock_guard<std::mutex> guard(mutex);
        return CountLocked(event);
    }
    // True once `event` has been recorded at least `count` times in all.
    bool WaitForCount(int event, size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return CountLocked(event) >= count; });
    }

  private:
    void Add(const CardEvent& call) {
        Reaction react;
        {
            std::lock_guard<std::mutex> guard(mutex);
            react = reaction;
        }
        if (react) {
            react(call.reader, call.event);
        }
        {
            std::lock_guard<std::mutex> guard(mutex);
            events.push_back(call);
        }
        changed.notify_all();
    }
    size_t CountLocked(int event) const {
        size_t count = 0;
        for (const CardEvent& call : events) {
            count += call.event == event ? 1 : 0;
        }
        return count;
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<CardEvent> events;
    Reaction reaction;
};

}  // namespace nyq::testing
