// The error queue: any thread reports, the window shows the collected
// messages as one error toast on its next frame.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::ReportError(std::string title, std::string text) {
  {
    std::lock_guard lock(errorMutex_);
    if (!errorText_.empty() && errorText_.back() != '\n') errorText_ += '\n';
    errorText_ += text;
    if (errorTitle_.empty()) errorTitle_ = std::move(title);
    if (!text.empty()) errorPending = true;
  }
  RequestRedraw();  // the next frame shows it
}

PhotoEngine::PendingError PhotoEngine::TakePendingError() {
  std::lock_guard lock(errorMutex_);
  PendingError taken{std::move(errorTitle_), std::move(errorText_)};
  errorTitle_.clear();
  errorText_.clear();
  errorPending = false;
  return taken;
}

PhotoEngine::PendingError PhotoEngine::PeekPendingError() const {
  std::lock_guard lock(errorMutex_);
  return {errorTitle_, errorText_};
}

void PhotoEngine::ShowPendingError() {
  constexpr int kBatchStateRunning = 3;
  constexpr int kErrorToastMs = 36'000'000;
  if (!errorPending || BatchState() == kBatchStateRunning) return;
  const PendingError error = TakePendingError();
  if (!error.text.empty()) ShowToast(kErrorToastMs, kToastError, error.text, error.title);
}

bool PhotoEngine::ReportUnavailable(const char* operation) {
  ReportError("Not available", std::string(operation) + " is not available in this build of Tarsel.");
  return false;
}

}  // namespace tarsel
