// One thread that runs one job at a time for a thread that must not wait:
// the window hands it work that takes longer than a frame and goes on
// drawing, asking each frame whether the job is done. The thread is started
// with the first job and kept for the next ones.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarsel {

class BackgroundTask {
 public:
  BackgroundTask() = default;
  // Waits for the job under way, then ends the thread.
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Starts `job` on the thread unless a job is under way; false then, and
  // `job` is not run. A job catches what it throws. Throws std::system_error when the thread cannot be
  // started.
  bool Start(std::function<void()> job);
  // A job was started and has not ended.
  bool Busy() const;
  // Waits until no job is under way. Not from the job itself.
  void Wait();

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable jobArrived_;
  std::condition_variable jobEnded_;
  std::function<void()> job_;
  bool busy_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace tarsel
