#pragma once

#include "middleware/runtime/timer.h"
#include "tests/support/wait.h"

/// Returns once everything that was due on `timer` within `ticks` has had its turn: the timer fires in order of
/// due tick, so a marker due last fires last. A test that something does not happen waits on this, not on a clock.
inline bool PassTicks(CQivTimer& timer, uint32_t ticks) {
    struct CMarker : ITrigger {
        void onTrigger(void*, uint64_t, uint32_t) override { fired = true; }
        std::atomic<bool> fired = false;
    } marker;
    const bool registered = timer.registerTimer(&marker, nullptr, ticks, TIMER_ONE_SHOT) == 0;
    const bool passed = registered && Eventually([&] { return marker.fired.load(); });
    timer.cancelTimer(&marker);
    return passed;
}
