#include "platform/temporary_files.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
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

// Files being made right now, and whether a handler is removing the files.
// Between them a handler and a thread that makes a file always see each
// other: either the maker sees the handler and makes nothing, or the handler
// sees the maker and waits for its file.
std::atomic<int> filesBeingMade{0};
std::atomic<bool> removing{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Blocks every signal on this thread for its lifetime, so that no handler
// runs here while a file is being made: it would wait for itself.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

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

int PendingTemporaryFile::Create(const std::filesystem::path& path, int flags, mode_t mode) {
  const SignalsHeld held;
  filesBeingMade.fetch_add(1);
  int descriptor = -1;
  int error = ECANCELED;
  if (!removing.load()) {
    Arm(path);
    descriptor = open(path.c_str(), flags, mode);
    error = errno;
    if (descriptor < 0) Disarm();
  }
  filesBeingMade.fetch_sub(1);
  if (descriptor < 0) errno = error;
  return descriptor;
}

void RemovePendingTemporaryFiles() {
  removing.store(true);
  // Only other threads can be making a file (this one holds signals while
  // it makes one), and a file takes a moment to make; a file system that
  // hangs is waited for a second at most, so that the run still ends.
  for (int waitedMs = 0; filesBeingMade.load() != 0 && waitedMs < 1000; ++waitedMs) poll(nullptr, 0, 1);
  for (Slot& slot : slots) {
    int expected = kArmed;
    if (slot.state.compare_exchange_strong(expected, kTakenBySignal, std::memory_order_acquire)) unlink(slot.path);
  }
}

}  // namespace tarsel::platform
