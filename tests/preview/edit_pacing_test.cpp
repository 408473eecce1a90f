// When the editor writes and renders: a drag writes at once and then a few
// times a second, always ending on its last value; typing waits for a pause;
// a newer change cancels the render in flight, and a failed one isn't tried
// again until something changes.
#include "preview/edit_pacing.h"

#include <gtest/gtest.h>

namespace preview {
namespace {

using std::chrono::milliseconds;

TEST(WritePacing, ADragWritesAtOnceThenAtMostEveryIntervalAndEndsOnItsLastValue) {
    WritePacer pacer;
    const EditClock::time_point start = EditClock::now();
    int writes = 0;
    // A change every 20 ms for 900 ms, then nothing.
    for (int ms = 0; ms <= 900; ms += 10) {
        const EditClock::time_point now = start + milliseconds(ms);
        if (ms % 20 == 0) NoteChange(pacer, now, false);
        writes += WriteDue(pacer, now) ? 1 : 0;
        if (ms == 0) {
            EXPECT_EQ(writes, 1) << "the first change is written at once";
        }
    }
    EXPECT_EQ(writes, 1 + 900 / kWriteInterval.count());
    EXPECT_TRUE(pacer.pending) << "the last change waits for its turn";
    EXPECT_FALSE(WriteDue(pacer, start + milliseconds(999)));
    EXPECT_TRUE(WriteDue(pacer, start + milliseconds(1000)));
    EXPECT_FALSE(WriteDue(pacer, start + milliseconds(5000))) << "and is written once";
}

TEST(WritePacing, TypingWaitsForAPauseUnlessHurried) {
    WritePacer pacer;
    const EditClock::time_point start = EditClock::now();
    NoteChange(pacer, start, true);                      // "1"
    NoteChange(pacer, start + milliseconds(300), true);  // "12"
    NoteChange(pacer, start + milliseconds(500), true);  // "120"
    EXPECT_FALSE(WriteDue(pacer, start + milliseconds(900)));
    EXPECT_TRUE(WriteDue(pacer, start + milliseconds(500) + kTypingPause));

    NoteChange(pacer, start + milliseconds(2000), true);
    EXPECT_FALSE(WriteDue(pacer, start + milliseconds(2001)));
    HurryWrite(pacer);  // Enter
    EXPECT_TRUE(WriteDue(pacer, start + milliseconds(2001)));
    HurryWrite(pacer);  // nothing pending: nothing to write
    EXPECT_FALSE(WriteDue(pacer, start + milliseconds(2002)));
}

TEST(RenderPacing, TheNewestSettingsAreRenderedOnceAndANewerChangeCancelsTheRenderInFlight) {
    RenderTurns turns;
    EXPECT_EQ(NextRenderAction(turns), RenderAction::None);
    NewTurn(turns);
    ASSERT_EQ(NextRenderAction(turns), RenderAction::Start);
    RenderStarted(turns);
    EXPECT_EQ(NextRenderAction(turns), RenderAction::None) << "the render runs";

    NewTurn(turns);  // a change while it runs
    NewTurn(turns);  // and another: one render for both
    ASSERT_EQ(NextRenderAction(turns), RenderAction::CancelThenStart);
    RenderStarted(turns);
    EXPECT_EQ(turns.running, 3);
    RenderEnded(turns);
    EXPECT_EQ(NextRenderAction(turns), RenderAction::None)
        << "a render that ended (or failed) is not run again for the same settings";

    NewTurn(turns);
    EXPECT_EQ(NextRenderAction(turns), RenderAction::Start);
}

}  // namespace
}  // namespace preview
