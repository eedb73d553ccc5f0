#include "ui/frame_pacer.h"

namespace tarsel {

std::chrono::nanoseconds PauseAfterFrame(std::chrono::nanoseconds frameTime, std::chrono::nanoseconds presentTime,
                                         bool windowHidden) {
  const bool presentWaited = presentTime >= kPresentWaitThreshold;
  if (presentWaited && !windowHidden) return std::chrono::nanoseconds::zero();
  if (frameTime >= kShortestFramePeriod) return std::chrono::nanoseconds::zero();
  return kShortestFramePeriod - frameTime;
}

}  // namespace tarsel
