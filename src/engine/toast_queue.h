// The on-screen messages waiting to be drawn: any thread adds, the window
// draws, ages and removes them on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarsel {

enum ToastKind : int { kToastPlain = 0, kToastSuccess = 1, kToastWarning = 2, kToastError = 3, kToastInfo = 4 };

struct Toast {
  int kind = kToastPlain;
  std::string title;  // at most kToastTextLimit bytes; may be empty
  std::string text;   // at most kToastTextLimit bytes
  int durationMs = 0;
  std::int64_t createdAtNs = 0;  // on the queue's clock
  // How many times the message was shown: a repeat while it is on screen
  // counts here instead of stacking a copy.
  int count = 1;
  // Never reused within a queue: the window removes and names toasts by it,
  // so a toast added or removed meanwhile by another thread never shifts the
  // toast a click or an expiry meant.
  std::uint64_t id = 0;
};

class ToastQueue {
 public:
  // Longest title or text kept, in bytes; longer ones are cut, never in the
  // middle of a character.
  static constexpr std::size_t kToastTextLimit = 4095;
  using Clock = std::function<std::int64_t()>;

  // Appends a toast created now. Title and text are copied literally. The
  // same message (kind, title and text) while it is still listed is counted
  // on that toast instead, which moves to the end, the newest, and stays at
  // least `durationMs` from now.
  void Add(int durationMs, int kind, const std::string& text, const std::string& title);
  // The toasts in the order they were added.
  std::vector<Toast> Snapshot() const;
  // Removes the toast `id`, if it is still there.
  void Remove(std::uint64_t id);
  // Removes every toast.
  void Clear();

  // The time toasts are created and aged by, in nanoseconds: the steady
  // clock, unless a test harness set its own before any thread adds toasts.
  std::int64_t Now() const;
  void SetClock(Clock clock);

 private:
  mutable std::mutex mutex_;
  std::vector<Toast> toasts_;
  std::uint64_t nextId_ = 1;
  Clock clock_;
};

// The steady clock now, in nanoseconds.
std::int64_t SteadyNowNs();

}  // namespace tarsel
