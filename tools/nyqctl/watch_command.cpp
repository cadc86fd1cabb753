// SPDX-License-Identifier: MIT
// watch: registers for card events and prints each with a timestamp until Ctrl-C (or --seconds, or
// --cards) ends it; then it unregisters and the reader is closed as after any command. A data event's
// frame is read and decoded on the spot. With --sim the emulated reader presents a card now and then and
// its readiness drops for a moment, so that both kinds of event can be seen.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "hex_text.h"
#include "protocol/frame.h"
#include "simulated_reader.h"

namespace nyq::tool {
namespace {

// Set by the signal handler, read by the watching loop: the only state a handler may touch.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int /*signal*/) {
    stopRequested = 1;
}

struct CardEvent {
    std::chrono::system_clock::time_point time;
    int kind = NYQ_EVENT_STATUS;
    bool ready = false;                // status events
    std::vector<unsigned char> frame;  // data events: the bytes read, STX first
    bool complete = false;             // the whole frame as its length field announces it
    bool lrcValid = false;
};

// What the watcher thread hands to the printing thread.
class EventQueue {
  public:
    void Push(CardEvent event) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::move(event));
        }
        changed.notify_all();
    }
    // The events queued so far, after waiting up to `limit` for the first.
    std::deque<CardEvent> Take(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, limit, [this] { return !events.empty(); });
        std::deque<CardEvent> taken;
        taken.swap(events);
        return taken;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CardEvent> events;
};

// Reads the frame whose STX the watcher has seen: the header, then as many bytes as it announces and
// the LRC. Called inside the data-event callback, which holds the port for it.
void ReadFrame(NYQHandle reader, CardEvent* event) {
    std::vector<unsigned char> bytes(protocol::kAnswerHeaderSize);
    int got = 0;
    NYQRead(reader, bytes.data(), static_cast<int>(bytes.size()), &got);
    bytes.resize(static_cast<size_t>(got > 0 ? got : 0));
    if (bytes.size() == protocol::kAnswerHeaderSize && bytes[0] == protocol::kStx) {
        const size_t rest = protocol::LengthField(bytes.data() + 1) + protocol::kLrcSize;
        bytes.resize(protocol::kAnswerHeaderSize + rest);
        int more = 0;
        NYQRead(reader, bytes.data() + protocol::kAnswerHeaderSize, static_cast<int>(rest), &more);
        bytes.resize(protocol::kAnswerHeaderSize + static_cast<size_t>(more > 0 ? more : 0));
        event->complete = static_cast<size_t>(more) == rest;
    }
    event->lrcValid =
        event->complete && NYQCheckDataValidity(bytes.data(), static_cast<int>(bytes.size())) == 1;
    event->frame = std::move(bytes);
}

void NYQ_CALLBACK OnCardEvent(NYQHandle reader, int kind, NYQParam param) {
    auto* queue = reinterpret_cast<EventQueue*>(param);  // NOLINT(performance-no-int-to-ptr)
    CardEvent event;
    event.time = std::chrono::system_clock::now();
    event.kind = kind;
    if (kind == NYQ_EVENT_DATA) {
        ReadFrame(reader, &event);
    } else {
        event.ready = NYQGetStatus(reader) == 1;
    }
    queue->Push(std::move(event));
}

// "2026-12-30T06:40:01.123Z".
std::string Timestamp(std::chrono::system_clock::time_point time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    const std::tm* utc = std::gmtime(&seconds);
    char text[32] = "?";
    if (utc != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", utc);
    }
    return Format("%s.%03dZ", text, static_cast<int>(ms % 1000));
}

void PrintEvent(ToolContext& context, const CardEvent& event) {
    const std::string time = Timestamp(event.time);
    JsonRecord record;
    record.Set("time", time);
    if (event.kind != NYQ_EVENT_DATA) {
        record.Set("event", "status").Set("ready", event.ready);
        context.Emit(record, time + "  status  reader ready: " + (event.ready ? "yes" : "no") + "\n");
        return;
    }
    record.Set("event", "data").Set("frame", HexDigits(event.frame.data(), event.frame.size()));
    if (!event.complete) {
        record.Set("complete", false);
        context.Emit(
            record, Format("%s  data    incomplete frame (%zu bytes): %s\n", time.c_str(), event.frame.size(),
                           FormatHexBytes(event.frame.data(), event.frame.size()).c_str()));
        return;
    }
    const size_t length = event.frame.size() - protocol::kAnswerHeaderSize - protocol::kLrcSize;
    const unsigned char* data = event.frame.data() + protocol::kAnswerDataOffset;
    record.Set("complete", true).Set("length", length).Set("data", HexDigits(data, length));
    record.Set("lrc_valid", event.lrcValid);
    context.Emit(record, Format("%s  data    frame of %zu data byte%s: %s, LRC %s\n", time.c_str(), length,
                                length == 1 ? "" : "s", FormatHexBytes(data, length).c_str(),
                                event.lrcValid ? "valid" : "WRONG"));
}

// The emulated reader's side of a watch: a card now and then, and a short spell of not being ready.
class CardPresenter {
  public:
    explicit CardPresenter(SimulatedReader& reader) : reader(reader), thread([this] { Run(); }) {}
    CardPresenter(const CardPresenter&) = delete;
    CardPresenter& operator=(const CardPresenter&) = delete;
    ~CardPresenter() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        stop.notify_all();
        thread.join();
        reader.SetReady(true);
    }

  private:
    static constexpr std::chrono::milliseconds kPause{700};

    // False once the watch ends.
    bool Pause() {
        std::unique_lock<std::mutex> lock(mutex);
        return !stop.wait_for(lock, kPause, [this] { return stopping; });
    }

    void Run() {
        for (unsigned card = 1; Pause(); ++card) {
            std::vector<uint8_t> frame{
                protocol::kStx, 0x00, 0x04, 0xCA, 0x4D, 0x00, static_cast<uint8_t>(card & 0xFF)};
            frame.push_back(NYQCalculateLRC(frame.data(), static_cast<int>(frame.size())));
            reader.PresentFrame(frame);
            if (!Pause()) {
                return;
            }
            reader.SetReady(false);
            if (!Pause()) {
                return;
            }
            reader.SetReady(true);
        }
    }

    SimulatedReader& reader;
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::thread thread;  // last: it starts once everything it uses is there
};

struct WatchOptions {
    double seconds = 0;
    int cards = 0;
};

int RunWatch(ToolContext& context, const WatchOptions& options) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    EventQueue queue;
    if (NYQRegisterISR(reader, OnCardEvent, reinterpret_cast<NYQParam>(&queue)) != 1) {
        return context.ReportFailure(reader, "registering for card events");
    }
    stopRequested = 0;
    const auto previousInterrupt = std::signal(SIGINT, OnStopSignal);
    const auto previousTerminate = std::signal(SIGTERM, OnStopSignal);
    std::unique_ptr<CardPresenter> presenter;
    if (context.Simulator() != nullptr) {
        presenter = std::make_unique<CardPresenter>(*context.Simulator());
    }
    const auto start = std::chrono::steady_clock::now();
    int events = 0;
    int cards = 0;
    std::string ended = "interrupted";
    const auto printAll = [&](const std::deque<CardEvent>& taken) {
        for (const CardEvent& event : taken) {
            PrintEvent(context, event);
            ++events;
            cards += event.kind == NYQ_EVENT_DATA ? 1 : 0;
        }
    };
    while (stopRequested == 0) {
        printAll(queue.Take(std::chrono::milliseconds(100)));
        if (options.cards > 0 && cards >= options.cards) {
            ended = "cards";
            break;
        }
        if (options.seconds > 0 && MsSince(start) >= options.seconds * 1000) {
            ended = "time";
            break;
        }
    }
    presenter.reset();
    // When this returns no callback runs any more: whatever is queued now is all there is.
    NYQUnRegisterISR(reader);
    printAll(queue.Take(std::chrono::milliseconds(0)));
    std::signal(SIGINT, previousInterrupt);
    std::signal(SIGTERM, previousTerminate);
    if (ended == "interrupted") {
        context.MarkInterrupted();
    }
    JsonRecord record;
    record.Set("ended", ended).Set("events", events).Set("cards", cards).Set("ms", MsSince(start));
    context.Emit(record, Format("watch ended (%s): %d event%s, %d card%s\n", ended.c_str(), events,
                                events == 1 ? "" : "s", cards, cards == 1 ? "" : "s"));
    return kExitOk;
}

}  // namespace

void AddWatchCommand(CLI::App& app, ToolContext& context) {
    auto options = std::make_shared<WatchOptions>();
    auto* watch = app.add_subcommand("watch",
                                     "print card events with a timestamp until Ctrl-C; a data "
                                     "event's frame is read and decoded");
    watch->add_option("--seconds", options->seconds, "end after this many seconds")
        ->check(CLI::NonNegativeNumber);
    watch->add_option("--cards", options->cards, "end after this many data events (frames)")
        ->check(CLI::NonNegativeNumber);
    watch->callback([&context, options] { context.exitStatus = RunWatch(context, *options); });
}

}  // namespace nyq::tool
