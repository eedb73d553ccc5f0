/*
 * Decides how long the loop waits for events before its next frame, from the FrameNeeds gathered
 * after a frame and the nearest toast change, and holds the one-shot animation request.
 */
#include "ui/frame_schedule.h"

#include <algorithm>
#include <utility>

namespace tarsel {
namespace {

bool animationRequested = false;  // GUI thread only

}  // namespace

void AnimateNextFrame() { animationRequested = true; }

// Reads and clears the flag in one step, so one request yields one immediate frame.
bool TakeAnimationRequest() { return std::exchange(animationRequested, false); }

int WaitBeforeNextFrameMs(const FrameNeeds& needs, std::int64_t nowNs) {
  if (needs.redrawRequested || needs.busy || needs.animating || needs.inputActive || needs.framesOwedToInput > 0 ||
      needs.settling)
    return 0;
  const int pollMs = needs.fileDialogOpen ? kFileDialogPollIntervalMs : kFramePollIntervalMs;
  if (!needs.nextToastChangeNs) return pollMs;
  const std::int64_t untilChangeNs = *needs.nextToastChangeNs - nowNs;
  // The change is due or past: draw now.
  if (untilChangeNs <= 0) return 0;
  // Rounded up, so that the wait never ends just before the change.
  const std::int64_t ms = (untilChangeNs + 999'999) / 1'000'000;
  return static_cast<int>(std::min<std::int64_t>(ms, pollMs));
}

std::optional<std::int64_t> NextToastChangeNs(const std::vector<Toast>& toasts, std::int64_t nowNs) {
  std::optional<std::int64_t> next;
  for (const Toast& toast : toasts) {
    const std::int64_t shown = toast.createdAtNs;
    const std::int64_t ending = shown + std::int64_t{toast.durationMs} * 1'000'000;
    std::optional<std::int64_t> change;
    // Example: a toast made at 0 with durationMs 3000 changes now until 0.5 s and from 3 s to 3.5
    // s; at 1 s its next change is 3 s, and after 3.5 s it adds none.
    if (nowNs < shown + kToastChangeNs || (nowNs >= ending && nowNs < ending + kToastChangeNs)) {
      change = nowNs;
    } else if (nowNs < ending) {
      change = ending;
    }
    if (change && (!next || *change < *next)) next = change;
  }
  return next;
}

}  // namespace tarsel
