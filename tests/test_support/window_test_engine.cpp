/*
 * The test engines' update step runs the test's hook on the current photo and then marks the
 * predictor's result as current for the present tile count. The frame-loop helper advances the
 * save session, draws the main window and runs deferred actions on every harness frame.
 * FramesUntil polls a condition between frames, sleeping briefly.
 */
#include "test_support/window_test_engine.h"

#include <chrono>
#include <string>
#include <thread>

namespace tarsel::test {

bool WindowTestEngine::UpdateImage(bool, HostProgressCallback, bool) {
  if (onUpdate) onUpdate(currentPath.Get());
  predictor.imageDirty = false;
  predictor.lastPredictionTileCount = predictor.tileCount.load();
  predictor.resultValid = true;
  return true;
}

// exchange(false) reports a raised change exactly once and lowers it in the same step.
bool WindowTestEngine::DrawPortraitScaleIfUsed(int) { return scaleChange.exchange(false); }

bool EditorWindowEngine::SetDisplayImage(ImageBuffer& image) {
  // The work images first, then the copy that stands for the result.
  return PhotoEngine::SetDisplayImage(image) && WindowTestEngine::SetDisplayImage(image);
}

void DrawAsFrameLoop(ScreenHarness& ui) {
  // The counter lives in the mutable lambda, so it persists across frames and wraps after 255.
  ui.Frame([&ui, counter = std::uint8_t{0}]() mutable {
    PhotoEngine& engine = ui.engine();
    engine.saveSession.AdvanceOnFrame(counter);
    engine.DrawMainWindow(ui.options().width, ui.options().height);
    ++counter;
    engine.ProcessPendingActions();
  });
}

bool ProgressDialogOpen() {
  // A substring match, unlike PopupOpen's exact name.
  for (const auto& name : ScreenHarness::OpenPopups())
    if (name.find("###progress") != std::string::npos) return true;
  return false;
}

bool PopupOpen(const std::string& name) {
  for (const auto& open : ScreenHarness::OpenPopups())
    if (open == name) return true;
  return false;
}

bool FramesUntil(ScreenHarness& ui, const std::function<bool()>& done, int limit) {
  for (int frame = 0; frame < limit; ++frame) {
    if (done()) return true;
    ui.Frame();
    // Other threads (the batch, the previews) get their turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more check after the last frame, so a condition met on that frame still counts; a limit of
  // 0 checks only once.
  return done();
}

}  // namespace tarsel::test
