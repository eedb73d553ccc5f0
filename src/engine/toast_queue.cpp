/*
 * Holds the on-screen messages under one mutex, each cut to the text limit and given an increasing
 * id; a repeated message updates the toast already listed instead of adding one.
 */
#include "engine/toast_queue.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tarsel {

namespace {

// Cuts `text` to at most `limit` bytes, moving back over UTF-8 continuation
// bytes so that no character is split.
std::string CutUtf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped; a continuation byte there means its character began
  // earlier. "ab€" (€ is 3 bytes) cut to 4 keeps "ab".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t ToastQueue::Now() const { return clock_ ? clock_() : SteadyNowNs(); }

void ToastQueue::SetClock(Clock clock) { clock_ = std::move(clock); }

void ToastQueue::Add(int durationMs, int kind, const std::string& text, const std::string& title) {
  Toast toast{kind, CutUtf8(title, kToastTextLimit), CutUtf8(text, kToastTextLimit), durationMs, Now()};
  std::lock_guard lock(mutex_);
  const auto same = std::find_if(toasts_.begin(), toasts_.end(), [&](const Toast& listed) {
    return listed.kind == toast.kind && listed.title == toast.title && listed.text == toast.text;
  });
  if (same == toasts_.end()) {
    toast.id = nextId_++;
    toasts_.push_back(std::move(toast));
    return;
  }
  // Shown on as it is (no fading in again), for the new duration from now.
  Toast repeated = std::move(*same);
  toasts_.erase(same);
  // createdAtNs stays that of the first showing, so the duration is stretched to reach from it. A
  // 3000 ms toast repeated at 2000 ms with 3000 ms gets 5000 ms; repeated at 500 ms with 1000 ms,
  // it keeps 3000.
  const std::int64_t untilNowMs = (toast.createdAtNs - repeated.createdAtNs) / 1'000'000;
  const std::int64_t wanted = std::max<std::int64_t>(repeated.durationMs, untilNowMs + durationMs);
  // Clamped so that a long duration cannot wrap the int.
  repeated.durationMs = static_cast<int>(std::min<std::int64_t>(wanted, std::numeric_limits<int>::max()));
  ++repeated.count;
  toasts_.push_back(std::move(repeated));
}

std::vector<Toast> ToastQueue::Snapshot() const {
  std::lock_guard lock(mutex_);
  return toasts_;
}

void ToastQueue::Remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(toasts_, [id](const Toast& toast) { return toast.id == id; });
}

void ToastQueue::Clear() {
  std::lock_guard lock(mutex_);
  toasts_.clear();
}

}  // namespace tarsel
