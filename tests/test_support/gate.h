// A one-way gate for tests that hold a thread at a known point: threads wait
// until the test opens it, and the test can wait until a thread has arrived.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarsel::test {

class Gate {
 public:
  // Called by the held thread: counts its arrival, then waits for Open (at
  // most 10 s, so a failed test cannot hang its process).
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    ++arrivals_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }
  // Waits (at most 10 s) until `count` threads have arrived; false on timeout.
  bool WaitForArrivals(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals_ >= count; });
  }
  // Waits (at most 10 s) until the gate is opened; false on timeout.
  bool WaitUntilOpen() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Closes the gate again for the next arrivals.
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrivals_ = 0;
  bool open_ = false;
};

// Waits (at most 10 s) until another thread holds `mutex`, for a test that
// must go on only once that thread is inside what the mutex guards (the
// engine's stop holds the worker's lock while it joins the worker). False on
// timeout.
inline bool WaitUntilHeldElsewhere(std::mutex& mutex) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mutex.try_lock()) {
    mutex.unlock();
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tarsel::test
