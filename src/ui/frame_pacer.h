// Pacing of the frame loop. Normally presenting a frame waits for the
// screen's vertical blank, which is all the pacing the loop needs. Where it
// does not wait (no vertical sync, a minimised or hidden window, a virtual X
// server) the loop would spin; it then pauses so that frames come at most 60
// times a second. It never stops: saves advance on frames.
#pragma once

#include <chrono>

namespace tarsel {

constexpr std::chrono::nanoseconds kShortestFramePeriod{16'666'667};
// A present that returns sooner than this did not wait for a vertical blank.
constexpr std::chrono::nanoseconds kPresentWaitThreshold{1'000'000};

// How long to pause after a frame that took `frameTime` in all, of which
// presenting took `presentTime`.
std::chrono::nanoseconds PauseAfterFrame(std::chrono::nanoseconds frameTime, std::chrono::nanoseconds presentTime,
                                         bool windowHidden);

}  // namespace tarsel
