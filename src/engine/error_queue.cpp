/*
 * Collects reports under a mutex: Report keeps the first title, counts a repeated text instead of
 * storing it twice, then calls onReport_ unlocked; Take and Peek return the joined text with the
 * error flag, and Take also empties the queue.
 */
#include "engine/error_queue.h"

#include <algorithm>

namespace tarsel {

void ErrorQueue::Report(std::string title, std::string text, bool error) {
  {
    std::lock_guard lock(mutex_);
    if (error && !text.empty()) errorPending_ = true;
    // Later titles are dropped until Take clears title_.
    if (title_.empty()) title_ = std::move(title);
    const auto same =
        std::find_if(messages_.begin(), messages_.end(), [&](const Message& message) { return message.text == text; });
    if (same != messages_.end()) {
      ++same->count;
    } else {
      messages_.push_back({std::move(text)});
    }
  }
  if (onReport_) onReport_();
}

std::string ErrorQueue::JoinedText() const {
  std::string joined;
  for (const Message& message : messages_) {
    // A text that already ends in a newline gets no extra one; "Disk full" reported three times
    // reads "Disk full (×3)".
    if (!joined.empty() && joined.back() != '\n') joined += '\n';
    joined += message.text;
    if (message.count > 1 && !message.text.empty()) joined += " (\u00d7" + std::to_string(message.count) + ")";
  }
  return joined;
}

ErrorQueue::Messages ErrorQueue::Take() {
  std::lock_guard lock(mutex_);
  Messages taken{std::move(title_), JoinedText(), errorPending_};
  title_.clear();
  messages_.clear();
  errorPending_ = false;
  return taken;
}

ErrorQueue::Messages ErrorQueue::Peek() const {
  std::lock_guard lock(mutex_);
  return {title_, JoinedText(), errorPending_};
}

}  // namespace tarsel
