// SPDX-License-Identifier: MIT
// The card-event watcher on Win32 threads: the host's __cdecl callback called on the watcher thread
// with the reader handle and the host's value, the readiness event after registration, and the data
// event when the reader starts a frame on its own (the peer sends 02h 500 ms after the text "ring"),
// read by the host thread and then from inside the callback, where the watcher holds the port lock
// and the session takes it again on the same thread.
#include <atomic>

#include "export_checks.h"
#include "peer_exchange.h"
#include "pty_peer.h"
#include "stopwatch.h"

namespace nyq::wintest {
namespace {

constexpr NYQParam kHostValue = 0x5A17;
constexpr uint64_t kEventWaitMs = 5000;
// Longer than one cycle of the watcher (about 200 ms of sleep, plus a probe read of up to 600 ms).
constexpr uint32_t kQuietMs = 1000;

// What the callback saw; it runs on the watcher thread.
struct CardEventLog {
    std::atomic<int> statusEvents{0};
    std::atomic<int> dataEvents{0};
    std::atomic<int> strangeCalls{0};  // another handle, host value or event than expected
    std::atomic<int> callsOnHostThread{0};
    std::atomic<NYQHandle> expectedReader{nullptr};
    std::atomic<uint32_t> hostThreadId{0};
    // While set, the next data event reads the byte and the readiness from inside the callback.
    std::atomic<const LibraryExports*> readInside{nullptr};
    std::atomic<int> byteReadInside{-1};
    std::atomic<int> statusInside{-1};
};

CardEventLog eventLog;

void NYQ_CALLBACK OnCardEvent(NYQHandle reader, int event, NYQParam param) {
    if (reader != eventLog.expectedReader.load() || param != kHostValue ||
        (event != NYQ_EVENT_STATUS && event != NYQ_EVENT_DATA)) {
        ++eventLog.strangeCalls;
    }
    if (platform::win32::GetCurrentThreadId() == eventLog.hostThreadId.load()) {
        ++eventLog.callsOnHostThread;
    }
    if (event == NYQ_EVENT_DATA) {
        const LibraryExports* nyq = eventLog.readInside.exchange(nullptr);
        if (nyq != nullptr) {
            eventLog.statusInside = nyq->getStatus(reader);
            unsigned char byte = 0;
            eventLog.byteReadInside = nyq->read(reader, &byte, 1, nullptr) == 1 ? byte : -2;
        }
    }
    ++(event == NYQ_EVENT_DATA ? eventLog.dataEvents : eventLog.statusEvents);
}

bool WaitForEvents(const std::atomic<int>& counter, int atLeast) {
    const Stopwatch waiting;
    while (counter.load() < atLeast) {
        if (waiting.ElapsedMs() > kEventWaitMs) {
            return false;
        }
        platform::win32::Sleep(20);
    }
    return true;
}

}  // namespace

void CheckCardEvents(const LibraryExports& nyq, NYQHandle reader, bool ctsOn, CheckHarness& harness) {
    if (ctsOn) {
        // Readiness from CTS alone: a port lock that the callback could not take again would show.
        nyq.resetCts(reader, 1);
    }
    eventLog.expectedReader = reader;
    eventLog.hostThreadId = platform::win32::GetCurrentThreadId();

    harness.Check(nyq.registerIsr(reader, nullptr, kHostValue) == 0,
                  "NYQRegisterISR refuses a null callback");
    if (!harness.Check(nyq.registerIsr(reader, &OnCardEvent, kHostValue) == 1,
                       "NYQRegisterISR starts a watcher")) {
        return;
    }
    harness.Check(nyq.registerIsr(reader, &OnCardEvent, kHostValue) == 0, "a second registration is refused");
    harness.Check(WaitForEvents(eventLog.statusEvents, 1),
                  "the callback reports readiness after registration");

    harness.Check(ExchangeText(nyq, reader, kPeerRingText), "bytes cross while the watcher runs");
    harness.Check(WaitForEvents(eventLog.dataEvents, 1),
                  "a frame start sent by the reader raises the data event");
    unsigned char first = 0;
    int bytesRead = 0;
    harness.Check(nyq.read(reader, &first, 1, &bytesRead) == 1 && first == kPeerFrameStart,
                  "NYQRead then delivers the 02h that the watcher read ahead");
    const int dataEventsAfterRead = eventLog.dataEvents.load();
    platform::win32::Sleep(kQuietMs);
    harness.Check(eventLog.dataEvents.load() == dataEventsAfterRead,
                  "once the 02h is read, data events stop");

    eventLog.readInside = &nyq;
    harness.Check(ExchangeText(nyq, reader, kPeerRingText) &&
                      WaitForEvents(eventLog.dataEvents, dataEventsAfterRead + 1),
                  "the next frame start raises the data event again");
    harness.Check(eventLog.byteReadInside.load() == kPeerFrameStart,
                  "NYQRead inside the data callback delivers the 02h");
    harness.Check(eventLog.statusInside.load() == 1,
                  "NYQGetStatus inside the data callback takes the port lock again and reports ready");

    nyq.unregisterIsr(reader);
    const int eventsAfterStop = eventLog.statusEvents.load() + eventLog.dataEvents.load();
    platform::win32::Sleep(kQuietMs);
    harness.Check(eventLog.statusEvents.load() + eventLog.dataEvents.load() == eventsAfterStop,
                  "NYQUnRegisterISR stops the callbacks");
    harness.Check(
        eventLog.strangeCalls.load() == 0 && eventLog.callsOnHostThread.load() == 0,
        "every callback ran on the watcher thread with the handle, the host value and a known event");

    // Left registered: the close that follows has to stop the new watcher itself.
    harness.Check(nyq.registerIsr(reader, &OnCardEvent, kHostValue) == 1,
                  "after NYQUnRegisterISR a new registration starts a new watcher");
}

}  // namespace nyq::wintest
