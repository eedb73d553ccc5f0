// A transfer that another thread can end at once. The program's closing must
// not wait for a server that has stopped talking: the thread that closes
// raises the abort, and every transfer running under it returns at once
// instead of sitting out its time-outs.
#pragma once

#include <curl/curl.h>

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
  friend CURLcode PerformAbortableTransfer(CURL* request, TransferAbort& abort);
  // Registers a running transfer's waiter; false when already aborted.
  bool Attach(CURLM* waiter);
  void Detach(CURLM* waiter);

  mutable std::mutex mutex_;
  bool aborted_ = false;
  std::vector<CURLM*> waiters_;
};

// Performs `request` as curl_easy_perform would (its own time-outs apply),
// except that abort.Abort() from any thread ends it at once with
// CURLE_ABORTED_BY_CALLBACK. A transfer started after the abort fails without
// contacting anything.
CURLcode PerformAbortableTransfer(CURL* request, TransferAbort& abort);

}  // namespace tarsel
