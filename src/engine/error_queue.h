// The error queue: any thread reports a message without showing anything;
// the window takes the collected messages once a frame and shows them as one
// toast. Messages collect in one text, one per line, under the first title.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarsel {

class ErrorQueue {
 public:
  // `onReport` runs after every report, outside the queue's lock (the
  // engine asks the window for a frame there).
  explicit ErrorQueue(std::function<void()> onReport = {}) : onReport_(std::move(onReport)) {}
  ErrorQueue(const ErrorQueue&) = delete;
  ErrorQueue& operator=(const ErrorQueue&) = delete;

  // Appends `text` on a line of its own; the first title stays the queue's.
  // A text already collected is not repeated: it is counted, "(×2)" after it.
  // An `error` with a text raises the error flag, which ends a batch; a
  // warning (metadata that could not be carried into a saved file) is shown
  // with the errors but stops nothing.
  void Report(std::string title, std::string text, bool error);
  void ReportError(std::string title, std::string text) { Report(std::move(title), std::move(text), true); }
  void ReportWarning(std::string title, std::string text) { Report(std::move(title), std::move(text), false); }

  struct Messages {
    std::string title;
    std::string text;
    bool error = false;  // an error among the messages, not only warnings
  };
  // The collected messages; the queue is empty afterwards.
  Messages Take();
  // The collected messages, left in the queue.
  Messages Peek() const;
  // An error (not only warnings) waits to be shown. Read without the lock,
  // by threads that poll it.
  bool ErrorPending() const { return errorPending_; }

 private:
  struct Message {
    std::string text;
    int count = 1;
  };
  // The collected messages as one text, one a line (under the lock).
  std::string JoinedText() const;

  const std::function<void()> onReport_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::string title_;
  std::atomic<bool> errorPending_{false};
};

}  // namespace tarsel
