// Toasts: queued from any thread, drawn by the window; the error queue's
// messages become one.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::ShowToast(int durationMs, int kind, const std::string& text, const std::string& title) {
  toasts.Add(durationMs, kind, text, title);
  RequestRedraw();
}

void ShowQueuedMessages(PhotoEngine& engine) {
  constexpr int kErrorToastMs = 36'000'000;
  if (engine.CurrentBatchState() == BatchState::kRunning) return;
  const ErrorQueue::Messages queued = engine.errorQueue.Take();
  if (!queued.text.empty())
    engine.ShowToast(kErrorToastMs, queued.error ? kToastError : kToastWarning, queued.text, queued.title);
}

}  // namespace tarsel
