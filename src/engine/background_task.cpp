/*
 * Start stores a job and wakes Run on the worker; Run executes it unlocked, clears busy_ and wakes
 * Wait and the destructor through jobEnded_.
 */
#include "engine/background_task.h"

#include <utility>

namespace tarsel {

BackgroundTask::~BackgroundTask() {
  {
    std::unique_lock lock(mutex_);
    // The running job finishes before ending_ is raised, so Run's loop then finds busy_ false and
    // returns.
    jobEnded_.wait(lock, [this] { return !busy_; });
    ending_ = true;
  }
  jobArrived_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool BackgroundTask::Start(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (busy_) return false;
  // The thread is created with the first job; a std::thread failure throws before busy_ is raised.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  job_ = std::move(job);
  busy_ = true;
  lock.unlock();
  jobArrived_.notify_one();
  return true;
}

bool BackgroundTask::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void BackgroundTask::Wait() {
  std::unique_lock lock(mutex_);
  jobEnded_.wait(lock, [this] { return !busy_; });
}

void BackgroundTask::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    jobArrived_.wait(lock, [this] { return busy_ || ending_; });
    if (!busy_) return;  // ending, with no job left
    std::function<void()> job = std::move(job_);
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    jobEnded_.notify_all();
  }
}

}  // namespace tarsel
