#include "engine/redraw_requests.h"

#include <utility>

namespace tarsel {

void RedrawRequests::Request() {
  // One wake-up per frame is enough: requests made before the frame loop
  // takes the first one are served by the same frame.
  if (requested_.exchange(true)) return;
  std::lock_guard lock(wakerMutex_);
  if (waker_) waker_();
}

bool RedrawRequests::Take() { return requested_.exchange(false); }

void RedrawRequests::SetWaker(std::function<void()> waker) {
  std::lock_guard lock(wakerMutex_);
  waker_ = std::move(waker);
}

}  // namespace tarsel
