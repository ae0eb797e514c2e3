// The hourglass cursor and the millisecond tick.
#pragma once

#include <cstdint>

// Called with true when the first BeginWait starts waiting and with false when the last EndWait ends it. The desktop
// program installs one that changes the cursor; without one BeginWait and EndWait only count.
using TWaitHook = void (*)(bool Waiting);
void SetWaitHook(TWaitHook Hook);

// A nesting counter: the first BeginWait shows the hourglass, the EndWait that brings the counter back to 0
// restores the cursor; an EndWait at 0 does nothing.
void BeginWait();
void EndWait();
int32_t WaitDepth();

// Milliseconds of a steady clock, wrapping at 32 bits.
uint32_t TickCount();
// Interval test: when Mark is 0 or lies after now (the counter wrapped), Mark := now; then, when at least Interval
// milliseconds have passed since Mark, Mark := now and the result is true.
bool TickElapsed(uint32_t &Mark, uint32_t Interval);
