// Pacing of the frame loop. Normally presenting a frame waits for the
// screen's vertical blank, which is all the pacing the loop needs. Where it
// does not wait (no vertical sync, a minimised window, a virtual X server)
// the loop would spin; so a frame that ends early is followed by a pause that
// keeps frames at most a little faster than the screen's refresh rate. The
// margin keeps the pause out of the way of vertical sync when it does work.
// The loop never stops: saves advance on frames.
#pragma once

#include <chrono>

namespace tarsel {

// The refresh rate assumed when the screen does not tell (0 or nonsense).
constexpr int kAssumedRefreshRate = 60;

// The shortest time a frame may take on a screen of `refreshRate` Hz: 90 % of
// its refresh period.
std::chrono::nanoseconds ShortestFramePeriod(int refreshRate);

// How long to pause after a frame that took `frameTime`.
std::chrono::nanoseconds PauseAfterFrame(std::chrono::nanoseconds frameTime, int refreshRate);

}  // namespace tarsel
