// SPDX-License-Identifier: MIT
// Registering a card-event callback and ending it: what is refused, what a new registration starts
// afresh, and what an end leaves behind.
#include <gtest/gtest.h>

#include "support/watched_session.h"

namespace nyq {
namespace {

using testing::CardEventRecorder;
using testing::WatchedSession;
using Bytes = std::vector<uint8_t>;

// Each test starts with no callback registered, so it has to call Register() itself before it can
// expect events from the recorder.
class NotifyRegistration : public WatchedSession {};

TEST_F(NotifyRegistration, NullCallbackIsRefused) {
    EXPECT_EQ(NYQRegisterISR(sim.handle, nullptr, recorder.Param()), 0);
    // Nothing was started: a real registration still succeeds.
    EXPECT_EQ(Register(), 1);
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
}

// Dropping CTS after the refusal gives the first watcher a change to report, so the second status
// event shows that it still runs with its own callback and parameter.
TEST_F(NotifyRegistration, SecondRegistrationIsRefusedAndTheFirstGoesOn) {
    CardEventRecorder other;
    ASSERT_EQ(Register(), 1);
    EXPECT_EQ(NYQRegisterISR(sim.handle, &CardEventRecorder::Record, other.Param()), 0);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    sim.line->SetCts(false);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 2));
    // Ending the watcher first means that no callback can still be on its way when `other` is
    // checked and then destroyed.
    NYQUnRegisterISR(sim.handle);
    EXPECT_TRUE(other.Events().empty());
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK) << "registration records no code";
}

TEST_F(NotifyRegistration, RegisteringAgainAfterTheEndStartsANewWatcher) {
    ASSERT_EQ(Register(), 1);
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    NYQUnRegisterISR(sim.handle);
    // Counted only after the end, because an event delivered just before it would otherwise look
    // like a late call.
    const size_t firstEvents = recorder.Events().size();

    CardEventRecorder second;
    ASSERT_EQ(NYQRegisterISR(sim.handle, &CardEventRecorder::Record, second.Param()), 1);
    // The new watcher reports readiness in its first cycle although nothing changed.
    ASSERT_TRUE(second.WaitForCount(NYQ_EVENT_STATUS, 1));
    // Indexing the first event is safe only because the wait above has asserted that there is one.
    EXPECT_EQ(second.Events()[0].param, second.Param());
    sim.line->SendToHost(Bytes{0x02});
    EXPECT_TRUE(second.WaitForCount(NYQ_EVENT_DATA, 1));
    EXPECT_EQ(recorder.Events().size(), firstEvents) << "no call reaches an ended registration";
    NYQUnRegisterISR(sim.handle);  // before `second` goes
}

TEST_F(NotifyRegistration, NoCallbackFollowsTheEnd) {
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{0x02});
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
    NYQUnRegisterISR(sim.handle);
    const size_t events = recorder.Events().size();

    // A lost CTS and ten seconds of virtual time would both give a running watcher something to
    // do, so an unchanged count means that none is left.
    sim.line->SetCts(false);
    sim.clock.AdvanceMs(10000);
    EXPECT_EQ(sim.clock.PacedSleepers(), 0U) << "the watcher is gone";
    EXPECT_EQ(recorder.Events().size(), events);
    NYQUnRegisterISR(sim.handle);  // a second end finds nothing to end
}

TEST_F(NotifyRegistration, PendingByteSurvivesTheEndOfTheRegistration) {
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{0x41, 0x42});
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    LetTimePass(5 * kCycleMs);
    // Two bytes were sent and one is still on the line: the probe has taken 0x41 and the session
    // holds it. The read after the end must return that byte first and then 0x42 from the line.
    ASSERT_EQ(sim.line->PendingForHost(), 1U);
    NYQUnRegisterISR(sim.handle);
    EXPECT_EQ(ReadBytes(2), (Bytes{0x41, 0x42}));
}

TEST_F(NotifyRegistration, ThreadThatCannotStartFailsTheRegistrationAndLeavesNothing) {
    // Only one thread start fails, so the second Register() below gets its thread.
    sim.platform.FailNextThreads(1);
    EXPECT_EQ(Register(), 0);
    // Reads and writes behave as without a registration.
    const Bytes command{0x05};
    EXPECT_EQ(NYQWrite(sim.handle, command.data(), 1), 1);
    EXPECT_EQ(Register(), 1);
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
}

TEST_F(NotifyRegistration, CloseEndsTheWatcher) {
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{0x02});
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
    sim.Close();
    // The recorder belongs to the fixture, not to the session, so it can still be read after the
    // close.
    const size_t events = recorder.Events().size();
    EXPECT_EQ(sim.clock.PacedSleepers(), 0U);
    EXPECT_FALSE(sim.line->IsOpen());
    sim.clock.AdvanceMs(10000);
    EXPECT_EQ(recorder.Events().size(), events);
}

}  // namespace
}  // namespace nyq
