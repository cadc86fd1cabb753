// SPDX-License-Identifier: MIT
// What the card-event watcher reports and when: the readiness event after registration and on every
// change, the data event for a frame the reader starts, and how the look-ahead byte, the host's reads
// and writes and the port's settings steer its probing.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "protocol/frame.h"
#include "support/scripted_reader.h"
#include "support/watched_session.h"

namespace nyq {
namespace {

using testing::WatchedSession;
using Bytes = std::vector<uint8_t>;

using protocol::kStx;

class NotifyEvents : public WatchedSession {};

// The parameter is the CTS level the watcher finds in its first cycle.
class FirstCycle : public WatchedSession, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstCycle, ReportsReadinessOnceWithTheHandleAndTheHostValue) {
    // Set before registration: a later change would be an event of its own and spoil the count of
    // one.
    sim.line->SetCts(GetParam());
    ASSERT_EQ(Register(), 1);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    // An absence cannot be waited for, so the test lets ten cycles go by and then looks at
    // everything recorded.
    LetTimePass(10 * kCycleMs);

    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1U) << "an unchanged reader is reported once, and nothing else";
    EXPECT_EQ(events[0].event, NYQ_EVENT_STATUS);
    EXPECT_EQ(events[0].reader, sim.handle);
    EXPECT_EQ(events[0].param, recorder.Param());
    EXPECT_EQ(NYQGetStatus(sim.handle), GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ReaderReadyOrNot, FirstCycle, ::testing::Bool());

// The expected counts are running totals: 1 from registration, 2 after CTS drops, 3 after it
// returns. Each wait must finish before the next toggle, or both changes could fall between two
// looks at the line and cancel out.
TEST_F(NotifyEvents, EveryChangeOfReadinessIsReported) {
    ASSERT_EQ(Register(), 1);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    sim.line->SetCts(false);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 2));
    EXPECT_EQ(NYQGetStatus(sim.handle), 0);
    sim.line->SetCts(true);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 3));
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);
}

// CTS stays low throughout, so both later events come from the override alone: level 0 turns it on
// and the status becomes 1, level 1 ends it and the status falls back to 0.
TEST_F(NotifyEvents, ReadinessOverrideOfResetCtsIsReported) {
    sim.line->SetCts(false);
    ASSERT_EQ(Register(), 1);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));

    NYQResetCts(sim.handle, 0);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 2));
    EXPECT_EQ(NYQGetStatus(sim.handle), 1);

    NYQResetCts(sim.handle, 1);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 3));
    EXPECT_EQ(NYQGetStatus(sim.handle), 0);
}

// Where the host fetches the frame whose start raised the data event.
enum class FetchFrom { kOtherThread, kInsideCallback };

class FrameStart : public WatchedSession, public ::testing::WithParamInterface<FetchFrom> {};

// Whichever side fetches the frame, the byte the watcher took from the port to recognise the start
// must come back in front of the other five.
TEST_P(FrameStart, RaisesTheDataEventAndTheReadDeliversTheWholeFrame) {
    // The last byte is the XOR of the five before it: 02h ^ 00h ^ 02h ^ 90h ^ 00h = 90h.
    const Bytes frame{kStx, 0x00, 0x02, 0x90, 0x00, 0x90};
    std::mutex fetchedMutex;
    Bytes fetched;
    if (GetParam() == FetchFrom::kInsideCallback) {
        // Installed before registration, so the first data event already finds it.
        recorder.SetReaction([&](NYQHandle reader, int event) {
            if (event == NYQ_EVENT_DATA) {
                Bytes buffer(frame.size(), 0);
                // The count comes from the return value, and the buffer is cut to it, so a short
                // read fails the comparison instead of passing with zero padding.
                const int count = NYQRead(reader, buffer.data(), static_cast<int>(buffer.size()), nullptr);
                buffer.resize(static_cast<size_t>(count));
                std::lock_guard<std::mutex> guard(fetchedMutex);
                fetched = buffer;
            }
        });
    }
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(frame);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
    if (GetParam() == FetchFrom::kOtherThread) {
        // No reaction is installed in this case, so `fetched` has no other writer and needs no
        // lock here.
        fetched = ReadBytes(static_cast<int>(frame.size()));
    }
    {
        std::lock_guard<std::mutex> guard(fetchedMutex);
        EXPECT_EQ(fetched, frame);
    }
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);

    // Taken after the fetch and compared with itself later, not with 1: a start left waiting is
    // reported again each cycle, so several events may have come before the read.
    const size_t dataEvents = recorder.Count(NYQ_EVENT_DATA);
    LetTimePass(5 * kCycleMs);
    EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), dataEvents) << "the frame was fetched: nothing waits";
    for (const auto& call : recorder.Events()) {
        EXPECT_EQ(call.reader, sim.handle);
        EXPECT_EQ(call.param, recorder.Param());
    }
}

INSTANTIATE_TEST_SUITE_P(Fetch, FrameStart,
                         ::testing::Values(FetchFrom::kOtherThread, FetchFrom::kInsideCallback));

// One byte is sent, yet three events are awaited: the byte held by the watcher is announced again
// in each cycle. The write drops it and also pauses the probing until the host reads.
TEST_F(NotifyEvents, IgnoredFrameStartIsReportedEveryCycleUntilAWriteDiscardsIt) {
    testing::ScriptedReader reader = testing::AnsweringReader(Bytes{0xA1, 0xA2});
    sim.line->SetReaderSide(&reader);
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{kStx});
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 3));

    const Bytes command{0x10, 0x20};
    ASSERT_EQ(NYQWrite(sim.handle, command.data(), 2), 2);
    // Counted after the write, because repeats may arrive right up to it.
    const size_t dataEvents = recorder.Count(NYQ_EVENT_DATA);
    LetTimePass(5 * kCycleMs);
    EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), dataEvents);
    // These two are A1h and A2h, the scripted answer to the write, still untouched in the port.
    EXPECT_EQ(sim.line->PendingForHost(), 2U)
        << "between a write and the next read the watcher takes nothing";

    // Five bytes are asked for and two exist, so a leftover 02h would show up in front of them.
    EXPECT_EQ(ReadBytes(5), (Bytes{0xA1, 0xA2})) << "the discarded 02h does not come back";

    // The read has let the watcher look at the port again.
    sim.line->SendToHost(Bytes{kStx});
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, dataEvents + 1));
    // `reader` is a local that goes away before the fixture does, so the line must let go of it
    // first.
    sim.line->SetReaderSide(nullptr);
}

// Unlike a write from outside the callback, this one does not pause the probing, so the answer
// raises an event without any read in between.
TEST_F(NotifyEvents, WriteInsideTheDataEventDiscardsThePendingByteAndKeepsTheProbingOn) {
    const Bytes answer{kStx, 0x00, 0x02, 0x90, 0x00, 0x90};
    testing::ScriptedReader reader = testing::AnsweringReader(answer);
    sim.line->SetReaderSide(&reader);
    // Limits the reaction to a single write. The answer's own start raises a data event too, and
    // writing again there would discard that byte.
    std::atomic<bool> first{true};
    // Stays -1 until the callback's write has returned, so a write that did not happen cannot pass
    // for one that sent nothing.
    std::atomic<int> written{-1};
    recorder.SetReaction([&](NYQHandle handle, int event) {
        if (event == NYQ_EVENT_DATA && first.exchange(false)) {
            const Bytes command{0x10};
            written = NYQWrite(handle, command.data(), 1);
        }
    });
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{kStx});
    // The watcher goes on probing after the callback's write and finds the start of the answer.
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 2));
    EXPECT_EQ(written.load(), 1);
    EXPECT_TRUE(sim.Session().IsListening());
    // Asks for 7 bytes where the answer has 6, leaving room for a stale 02h to be seen.
    EXPECT_EQ(ReadBytes(static_cast<int>(answer.size()) + 1), answer)
        << "the 02h that raised the first event is gone; the answer comes whole";
    sim.line->SetReaderSide(nullptr);
}

// A held byte other than 02h blocks the look at what follows it, so even the 02h behind it goes
// unannounced.
TEST_F(NotifyEvents, OtherByteRaisesNothingAndHoldsTheProbingUntilRead) {
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{0x41, 0x42, kStx});
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    LetTimePass(10 * kCycleMs);
    EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), 0U);
    // Three bytes were sent: 41h is held by the watcher, while 42h and 02h remain in the port.
    EXPECT_EQ(sim.line->PendingForHost(), 2U) << "the watcher holds one byte at most";

    // Explicit port settings keep the watcher off the port while the read is looked at.
    ASSERT_EQ(NYQConfigCOM(sim.handle, 0, 9600, 8, 0, 0, 0), 1);
    EXPECT_EQ(ReadBytes(1), Bytes{0x41});
    EXPECT_EQ(sim.line->PendingForHost(), 2U) << "a read of one byte takes only the pending one";
    ASSERT_EQ(NYQConfigCOM(sim.handle, 1, 0, 0, 0, 0, 0), 1);

    // 42h is taken next and holds the probing in turn; a longer read gets it first.
    LetTimePass(10 * kCycleMs);
    // 42h has moved to the watcher, which leaves the 02h alone in the port.
    EXPECT_EQ(sim.line->PendingForHost(), 1U);
    // The read joins the held 42h with the 02h from the port. That 02h reaches the host without
    // having been probed, hence still no data event below.
    EXPECT_EQ(ReadBytes(5), (Bytes{0x42, kStx}));
    EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), 0U);
}

// Port settings of NYQConfigCOM that stop the probing until they are restored.
struct ExplicitSettings {
    const char* name;
    int baudRate;
    int dataBits;
    int parity;
    // The result expected from NYQConfigCOM. The rest of the test is the same for 0 and 1, so
    // refused settings stop the probing just as accepted ones do.
    int accepted;
};

class ExplicitPortSettings : public WatchedSession, public ::testing::WithParamInterface<ExplicitSettings> {};

TEST_P(ExplicitPortSettings, StopTheDataEventsUntilRestoredWhileReadinessIsStillReported) {
    const ExplicitSettings& settings = GetParam();
    ASSERT_EQ(Register(), 1);
    // The registration event is waited for first, so that the second status event below can be put
    // down to the CTS change.
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    EXPECT_EQ(NYQConfigCOM(sim.handle, 0, settings.baudRate, settings.dataBits, settings.parity, 0, 0),
              settings.accepted);

    sim.line->SendToHost(Bytes{kStx});
    LetTimePass(10 * kCycleMs);
    EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), 0U);
    // The byte is still in the port, which shows that no probe took it, not merely that no event
    // was raised.
    EXPECT_EQ(sim.line->PendingForHost(), 1U);

    sim.line->SetCts(false);
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 2));

    EXPECT_EQ(NYQConfigCOM(sim.handle, 1, 0, 0, 0, 0, 0), 1);
    // The byte sent while probing was stopped is not lost; the first probes after the restore find
    // it.
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
}

INSTANTIATE_TEST_SUITE_P(Settings, ExplicitPortSettings,
                         ::testing::Values(ExplicitSettings{"Valid", 19200, 7, 1, 1},
                                           ExplicitSettings{"OutOfRange", 50, 8, 0, 0}),
                         testing::CaseName());

// Faults of the port's timeouts during a probe.
struct ProbeTimeouts {
    const char* name;
    // Makes the port fail when its timeouts are asked for.
    bool failGetTimeouts;
    // Whether the watcher is expected to take the byte and report it despite the fault setting.
    bool expectByte;
};

class ProbeTimeout : public WatchedSession, public ::testing::WithParamInterface<ProbeTimeouts> {};

// A probe puts timeouts of its own on the port for a moment. The host's must be back before a
// callback runs and after watching ends, and a probe that cannot learn them must not start.
TEST_P(ProbeTimeout, HostTimeoutsAreInForceAgainWheneverTheHostCanSeeThePort) {
    const ProbeTimeouts& probe = GetParam();
    ASSERT_EQ(NYQSetTimeout(sim.handle, 700, 900), 1);
    // Recorded before the fault is set and before the watcher starts, so these are purely the
    // host's values.
    const platform::CommTimeouts hostTimeouts = sim.line->Timeouts();
    std::mutex seenMutex;
    std::vector<platform::CommTimeouts> seenInCallback;
    // Captures the timeouts at the moment a callback could use the port, for status events as well
    // as data events.
    recorder.SetReaction([&](NYQHandle /*reader*/, int /*event*/) {
        std::lock_guard<std::mutex> guard(seenMutex);
        seenInCallback.push_back(sim.line->Timeouts());
    });
    sim::LineFaults faults;
    faults.failGetTimeouts = probe.failGetTimeouts;
    sim.line->SetFaults(faults);

    ASSERT_EQ(Register(), 1);
    // Lets several probes find an empty port first, so the restore is also exercised when no byte
    // comes.
    LetTimePass(5 * kCycleMs);
    sim.line->SendToHost(Bytes{kStx});
    if (probe.expectByte) {
        ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 2));
    } else {
        LetTimePass(10 * kCycleMs);
        EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), 0U) << "no probe without the host's timeouts to restore";
        EXPECT_EQ(sim.line->PendingForHost(), 1U);
    }
    // Watching ends before the comparison, since a probe under way could have its own timeouts in
    // force.
    NYQUnRegisterISR(sim.handle);

    const platform::CommTimeouts now = sim.line->Timeouts();
    EXPECT_EQ(now.readIntervalTimeout, hostTimeouts.readIntervalTimeout);
    EXPECT_EQ(now.readTotalTimeoutMultiplier, hostTimeouts.readTotalTimeoutMultiplier);
    EXPECT_EQ(now.readTotalTimeoutConstant, hostTimeouts.readTotalTimeoutConstant);
    EXPECT_EQ(now.writeTotalTimeoutMultiplier, hostTimeouts.writeTotalTimeoutMultiplier);
    EXPECT_EQ(now.writeTotalTimeoutConstant, hostTimeouts.writeTotalTimeoutConstant);
    // The vector is shared with the callback, so it is read under the same lock that guards its
    // writes.
    std::lock_guard<std::mutex> guard(seenMutex);
    for (const auto& seen : seenInCallback) {
        EXPECT_EQ(seen.readTotalTimeoutConstant, hostTimeouts.readTotalTimeoutConstant);
        EXPECT_EQ(seen.readIntervalTimeout, hostTimeouts.readIntervalTimeout);
    }
}

INSTANTIATE_TEST_SUITE_P(Timeouts, ProbeTimeout,
                         ::testing::Values(ProbeTimeouts{"Readable", false, true},
                                           ProbeTimeouts{"Unreadable", true, false}),
                         testing::CaseName());

}  // namespace
}  // namespace nyq
