#include "platform/temporary_files.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace tarsel::platform {
namespace {

enum SlotState : int { kFree, kFilling, kArmed, kTakenBySignal };

// Plain storage that a signal handler can read: a lock-free state and a
// fixed buffer, written only while the state is kFilling.
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kSlots = 16;
std::array<Slot, kSlots> slots;

}  // namespace

void PendingTemporaryFile::Arm(const std::filesystem::path& path) {
  Disarm();
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
    slots[i].state.store(kArmed, std::memory_order_release);
    slot_ = i;
    return;
  }
}

void PendingTemporaryFile::Disarm() {
  if (slot_ < 0) return;
  // A handler that took the slot meanwhile ends the process; it keeps it.
  int expected = kArmed;
  slots[slot_].state.compare_exchange_strong(expected, kFree);
  slot_ = -1;
}

void RemovePendingTemporaryFiles() {
  for (Slot& slot : slots) {
    int expected = kArmed;
    if (slot.state.compare_exchange_strong(expected, kTakenBySignal, std::memory_order_acquire)) unlink(slot.path);
  }
}

}  // namespace tarsel::platform
