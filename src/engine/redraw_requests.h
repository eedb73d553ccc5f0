// Requests for the window's next frame. The window draws only while
// something changes; whatever changes the picture from another thread or
// between frames (finished work, a new texture, a toast or an error to
// show) asks for a frame here, and the frame loop, waiting for events,
// wakes at once.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace tarsel {

class RedrawRequests {
 public:
  // Any thread: a frame is wanted as soon as possible.
  void Request();
  // The frame loop: whether a frame was asked for since the last call.
  bool Take();
  // The frame loop: how to interrupt its wait for events (any thread calls
  // it, at once after each request); empty while no window waits.
  void SetWaker(std::function<void()> waker);

 private:
  std::atomic<bool> requested_{false};
  std::mutex wakerMutex_;
  std::function<void()> waker_;
};

}  // namespace tarsel
