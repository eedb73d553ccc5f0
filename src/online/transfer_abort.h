// The abort that ends every transfer running under it at once (see
// abortable_transfer.h). Its holders, the engine among them, need not see the
// HTTP library.
#pragma once

#include <mutex>
#include <vector>

namespace tarsel {

class TransferAbort {
 public:
  // Ends the transfers running under this abort and refuses every later
  // one. Any thread; it stays raised.
  void Abort();
  bool Aborted() const;

 private:
  // The transfer's side (abortable_transfer.cpp) registers its waiter, a
  // curl multi handle, for the time it runs.
  friend class TransferWaiter;
  // Registers a running transfer's waiter; false when already aborted.
  bool Attach(void* waiter);
  void Detach(void* waiter);

  mutable std::mutex mutex_;
  bool aborted_ = false;
  std::vector<void*> waiters_;
};

}  // namespace tarsel
