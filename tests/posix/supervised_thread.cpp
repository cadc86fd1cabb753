#include "posix/supervised_thread.h"

#include <atomic>
#include <future>
#include <thread>

#include "tools/modem_line_filter.h"
#include "tools/modem_line_supervisor.h"

namespace nyq::testing {
namespace {

constexpr int kAnswerWaitMs = 20;

}  // namespace

bool RunWithModemLines(ModemLineState& lines, const std::function<void()>& body, std::string* whyNot) {
    std::promise<int> listenerPromise;
    std::future<int> listenerFuture = listenerPromise.get_future();
    std::atomic<bool> finished{false};
    std::string reason;
    std::thread supervised([&] {
        const int listener = InstallModemLineFilter(&reason);
        listenerPromise.set_value(listener);
        if (listener >= 0) {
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
        ModemLineSupervisor supervisor(listener, lines);
        while (!finished) {
            if (supervisor.AnswerNext(kAnswerWaitMs) == ModemLineSupervisor::Outcome::kClosed) {
                break;
            }
        }
    }
    supervised.join();
    return true;
}

}  // namespace nyq::testing
