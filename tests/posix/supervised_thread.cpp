// SPDX-License-Identifier: MIT
#include "posix/supervised_thread.h"

#include <atomic>
#include <future>
#include <thread>

#include "pty/port_filter.h"
#include "pty/port_supervisor.h"

namespace nyq::testing {
namespace {

constexpr int kAnswerWaitMs = 20;

}  // namespace

bool RunWithModemLines(sim::ModemLineState& lines, const std::function<void()>& body, std::string* whyNot) {
    return RunSupervisedThread(lines, sim::FilteredOpens::kNone, nullptr, body, whyNot);
}

bool RunSupervisedThread(sim::ModemLineState& lines, sim::FilteredOpens opens,
                         const std::function<void(sim::PortSupervisor&)>& prepare,
                         const std::function<void()>& body, std::string* whyNot) {
    std::promise<int> listenerPromise;
    std::promise<void> preparedPromise;
    std::future<void> prepared = preparedPromise.get_future();
    std::future<int> listenerFuture = listenerPromise.get_future();
    std::atomic<bool> finished{false};
    std::string reason;
    std::thread supervised([&] {
        const int listener = sim::InstallPortFilter(opens, &reason);
        listenerPromise.set_value(listener);
        if (listener >= 0) {
            prepared.wait();
            body();
        }
        finished = true;
    });
    const int listener = listenerFuture.get();
    if (listener < 0) {
        supervised.join();
        *whyNot = reason;
        return false;
    }
    {
        sim::PortSupervisor supervisor(listener, lines);
        if (prepare) {
            prepare(supervisor);
        }
        preparedPromise.set_value();
        while (!finished) {
            if (supervisor.AnswerNext(kAnswerWaitMs) == sim::PortSupervisor::Outcome::kClosed) {
                break;
            }
        }
    }
    supervised.join();
    return true;
}

}  // namespace nyq::testing
