// The error queue: any thread reports, the window shows the collected
// messages as one error toast on its next frame.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::ReportMessage(std::string title, std::string text, bool error) {
  {
    std::lock_guard lock(errorMutex_);
    // A newline goes between reports only when the collected text doesn't already end in one, so
    // reports "A" and then "B" collect as "A\nB".
    if (!errorText_.empty() && errorText_.back() != '\n') errorText_ += '\n';
    errorText_ += text;
    // The first title kept wins until the queue is taken; later titles are dropped.
    if (errorTitle_.empty()) errorTitle_ = std::move(title);
    // Warnings and empty error texts leave the error flag as it was, so the toast is a warning
    // only if no error came with it.
    if (error && !text.empty()) errorPending = errorQueued_ = true;
  }
  RequestRedraw();  // the next frame shows it
}

void PhotoEngine::ReportError(std::string title, std::string text) { ReportMessage(std::move(title), std::move(text), true); }

void PhotoEngine::ReportWarning(std::string title, std::string text) {
  ReportMessage(std::move(title), std::move(text), false);
}

PhotoEngine::PendingError PhotoEngine::TakePendingError() {
  std::lock_guard lock(errorMutex_);
  PendingError taken{std::move(errorTitle_), std::move(errorText_), errorQueued_};
  errorTitle_.clear();
  errorText_.clear();
  errorPending = errorQueued_ = false;
  return taken;
}

PhotoEngine::PendingError PhotoEngine::PeekPendingError() const {
  std::lock_guard lock(errorMutex_);
  return {errorTitle_, errorText_, errorQueued_};
}

void PhotoEngine::ShowPendingError() {
  constexpr int kErrorToastMs = 36'000'000;
  // While a batch runs, reports stay collected and are shown on a frame after it ends.
  if (CurrentBatchState() == BatchState::kRunning) return;
  const PendingError queued = TakePendingError();
  if (!queued.text.empty())
    ShowToast(kErrorToastMs, queued.error ? kToastError : kToastWarning, queued.text, queued.title);
}

bool PhotoEngine::ReportUnavailable(const char* operation) {
  ReportError("Not available", std::string(operation) + " is not available in this build of Tarsel.");
  // Always false, so a caller can return this call's result directly.
  return false;
}

}  // namespace tarsel
