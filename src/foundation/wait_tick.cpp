/*
 * Counts nested waits, telling a hook about the outermost pair alone, and measures intervals on a
 * steady clock.
 */
#include "foundation/wait_tick.h"

#include <chrono>

static TWaitHook WaitHook = nullptr;
static int32_t WaitCounter = 0;

void SetWaitHook(TWaitHook Hook) {
    WaitHook = Hook;
}

void BeginWait() {
    if (WaitCounter++ == 0 && WaitHook) WaitHook(true);
}

void EndWait() {
    if (WaitCounter == 0) return;
    if (--WaitCounter == 0 && WaitHook) WaitHook(false);
}

int32_t WaitDepth() {
    return WaitCounter;
}

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TickElapsed(uint32_t &Mark, uint32_t Interval) {
    const uint32_t Now = TickCount();
    // A first call with Mark 0 thus starts the interval and returns false unless Interval is 0.
    if (Mark == 0 || Mark > Now) Mark = Now;
    if (Now - Mark < Interval) return false;
    Mark = Now;
    return true;
}
