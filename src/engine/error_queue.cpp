#include "engine/error_queue.h"

namespace tarsel {

void ErrorQueue::Report(std::string title, std::string text, bool error) {
  {
    std::lock_guard lock(mutex_);
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    text_ += text;
    if (title_.empty()) title_ = std::move(title);
    if (error && !text.empty()) errorPending_ = true;
  }
  if (onReport_) onReport_();
}

ErrorQueue::Messages ErrorQueue::Take() {
  std::lock_guard lock(mutex_);
  Messages taken{std::move(title_), std::move(text_), errorPending_};
  title_.clear();
  text_.clear();
  errorPending_ = false;
  return taken;
}

ErrorQueue::Messages ErrorQueue::Peek() const {
  std::lock_guard lock(mutex_);
  return {title_, text_, errorPending_};
}

}  // namespace tarsel
