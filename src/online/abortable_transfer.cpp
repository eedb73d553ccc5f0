#include "online/abortable_transfer.h"

#include <algorithm>
#include <memory>

namespace tarsel {

namespace {

// Longest wait between two looks at the transfer; the library shortens it to
// its own timers, and an abort wakes the wait at once.
constexpr int kWaitMs = 1000;

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

}  // namespace

class TransferWaiter {
 public:
  static bool Attach(TransferAbort& abort, CURLM* waiter) { return abort.Attach(waiter); }
  static void Detach(TransferAbort& abort, CURLM* waiter) { abort.Detach(waiter); }
};

void TransferAbort::Abort() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  for (void* waiter : waiters_) curl_multi_wakeup(waiter);
}

bool TransferAbort::Aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

bool TransferAbort::Attach(void* waiter) {
  std::lock_guard lock(mutex_);
  if (aborted_) return false;
  waiters_.push_back(waiter);
  return true;
}

void TransferAbort::Detach(void* waiter) {
  std::lock_guard lock(mutex_);
  waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

CURLcode PerformAbortableTransfer(CURL* request, TransferAbort& abort) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi.get(), request) != CURLM_OK) return CURLE_FAILED_INIT;
  // Attached before the first look, detached before the waiter is gone, so
  // that Abort never wakes a waiter that no longer exists.
  if (!TransferWaiter::Attach(abort, multi.get())) {
    curl_multi_remove_handle(multi.get(), request);
    return CURLE_ABORTED_BY_CALLBACK;
  }

  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
      result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
      break;
    }
    if (abort.Aborted()) break;
    // An abort raised after the look above still ends this wait: the wake-up
    // is kept until the next wait.
    if (curl_multi_poll(multi.get(), nullptr, 0, kWaitMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  TransferWaiter::Detach(abort, multi.get());
  curl_multi_remove_handle(multi.get(), request);
  return result;
}

}  // namespace tarsel
