/*
 * Turns a refresh rate into a shortest frame period, and pads any frame that ends earlier with a
 * pause up to it.
 */
#include "ui/frame_pacer.h"

namespace tarsel {

std::chrono::nanoseconds ShortestFramePeriod(int refreshRate) {
  if (refreshRate < 24 || refreshRate > 1000) refreshRate = kAssumedRefreshRate;
  // At 60 Hz, 900'000'000 / 60 gives 15 ms.
  return std::chrono::nanoseconds(900'000'000LL / refreshRate);
}

std::chrono::nanoseconds PauseAfterFrame(std::chrono::nanoseconds frameTime, int refreshRate) {
  const std::chrono::nanoseconds shortest = ShortestFramePeriod(refreshRate);
  return frameTime < shortest ? shortest - frameTime : std::chrono::nanoseconds::zero();
}

}  // namespace tarsel
