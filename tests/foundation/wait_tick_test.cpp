/*
 * Checks the nested wait counter, whose hook hears only the outermost begin and end, and the tick
 * intervals measured from a caller's mark.
 */
#include "foundation/wait_tick.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<bool> Calls;
void RecordWait(bool Waiting) {
    Calls.push_back(Waiting);
}

TEST(Wait, HookSeesOnlyTheOuterPair) {
    Calls.clear();
    SetWaitHook(RecordWait);
    EndWait(); // at 0: nothing
    BeginWait();
    BeginWait();
    EndWait();
    EXPECT_EQ(WaitDepth(), 1);
    EndWait();
    EndWait();
    SetWaitHook(nullptr);
    EXPECT_EQ(Calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(WaitDepth(), 0);
    BeginWait(); // without a hook it only counts
    EXPECT_EQ(WaitDepth(), 1);
    EndWait();
}

TEST(Tick, ElapsedIntervals) {
    uint32_t Mark = 0;
    EXPECT_FALSE(TickElapsed(Mark, 1000)); // a new mark starts the interval
    EXPECT_NE(Mark, 0u);
    const uint32_t Now = TickCount();
    Mark = Now - 5000;
    EXPECT_TRUE(TickElapsed(Mark, 1000));
    EXPECT_GE(Mark, Now);
    // A mark ahead of the counter would give a huge unsigned difference; it is set back to the
    // current tick instead of counting as elapsed.
    Mark = Now + 100000; // the counter wrapped
    EXPECT_FALSE(TickElapsed(Mark, 1000));
    EXPECT_LE(Mark, TickCount());
    EXPECT_TRUE(TickElapsed(Mark, 0));
}

} // namespace
