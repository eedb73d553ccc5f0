// Toasts added by other threads (the batch thread, a submission) while the
// GUI thread draws, ages and removes them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/photo_engine.h"
#include "test_support/screen_harness.h"
#include "ui/screen_state.h"
#include "ui/toasts.h"

namespace tarsel {
namespace {

TEST(ToastsAcrossThreads, AddedWhileTheWindowDrawsAndRemovesThem) {
  PhotoEngine engine;
  // Each frame moves the clock by 50 ms: short toasts expire while others
  // are still being added.
  test::ScreenHarness ui(engine, {.frameStep = std::chrono::milliseconds(50)});
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&engine, &go, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        const bool lasting = i % 50 == 0;
        engine.ShowToast(lasting ? 3'600'000 : 100, t == 0 ? kToastSuccess : kToastError,
                         "thread " + std::to_string(t) + " message " + std::to_string(i), "");
        std::this_thread::sleep_for(std::chrono::microseconds(100));  // spread over the frames
      }
    });
  }
  go = true;
  for (int frame = 0; frame < 60; ++frame) {
    ui.Frame();
    // A click anywhere near the top removes whatever toast lies there.
    if (frame % 7 == 0) ui.ClickAt(ImVec2(640, 40));
  }
  for (auto& thread : threads) thread.join();
  ui.Frames(10);  // 500 ms: every short toast has gone

  const auto left = engine.toasts.Snapshot();
  EXPECT_LE(left.size(), 8u);  // the lasting ones, less those clicked away
  for (const Toast& toast : left) {
    EXPECT_EQ(toast.durationMs, 3'600'000);
    EXPECT_TRUE(test::ScreenHarness::WindowShown(ToastWindowName(Screens(engine).toastWindows.SlotOf(toast.id)))) << toast.text;
  }
  EXPECT_EQ(ui.StackFailures(), 0);
}

}  // namespace
}  // namespace tarsel
