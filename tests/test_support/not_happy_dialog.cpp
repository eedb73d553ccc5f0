/*
 * Drives the "Not happy?" dialog in ScreenHarness. It opens the dialog by clicking its button and
 * then draws up to 10 frames until "Send photo" appears. It reads ImGui's open-popup stack to tell
 * whether the dialog is open. It can also draw frames only when the program's resting frame loop
 * would draw them.
 */
#include "test_support/not_happy_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "test_support/window_test_engine.h"
#include "ui/frame_schedule.h"

namespace tarsel::test {

bool OpenNotHappyDialog(ScreenHarness& ui) {
  if (!ui.Click(std::string(kNotHappyDialog) + "##button")) return false;
  const bool shown = FramesUntil(
      ui, [&ui] { return ScreenHarness::WindowShown(kNotHappyDialog) && ui.FindItem("Send photo", kNotHappyDialog); },
      10);
  EXPECT_TRUE(shown) << "the dialog did not open";
  return shown;
}

bool NotHappyDialogOpen() {
  for (const auto& name : ScreenHarness::OpenPopups())
    if (name == kNotHappyDialog) return true;
  return false;
}

bool NotHappySpinnerShown() { return ScreenHarness::WindowShown("nothappywin"); }

bool FramesAtRestUntil(ScreenHarness& ui, const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Any animation request left from earlier frames is discarded. The first frame is drawn anyway,
  // because `due` starts true.
  TakeAnimationRequest();
  bool due = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // A redraw asked for by another thread makes a frame due even while nothing animates.
    if (ui.engine().redrawRequests.Take()) due = true;
    if (!due) {
      // Nothing is due, so the loop polls every 1 ms until the deadline instead of drawing.
      std::this_thread::sleep_for(1ms);
      continue;
    }
    ui.Frame();
    // The next frame is due only if this frame asked for animation or a redraw request came in
    // meanwhile.
    due = TakeAnimationRequest() || ui.engine().redrawRequests.Take();
  }
  return true;
}

}  // namespace tarsel::test
