// The tool for tests of the window's screens with real photos: photos load
// and save for real and the "retouched result" is the photo itself
// (PhotoCopyEngine); the update step has nothing to predict, so the batch
// thread and the per-frame processing run without the inference library.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "test_support/photo_copy_engine.h"
#include "test_support/screen_harness.h"

namespace tarsel::test {

class WindowTestEngine : public PhotoCopyEngine {
 public:
  // Runs `onUpdate` (on the calling thread: the batch thread in a batch)
  // with the photo, then counts the result as made.
  bool UpdateImage(bool applyToDisplay, HostProgressCallback progressCallback, bool force) override;
  // The selector is not drawn; `scaleChange`, when raised, is reported once
  // as the user's change from `previousPortraitScaleOverride` to the
  // override.
  bool DrawPortraitScaleIfUsed(int unused) override;

  std::function<void(const std::filesystem::path& photo)> onUpdate;
  std::atomic<bool> scaleChange{false};
};

// The same with a loaded photo set up as the editor has it: its header, its
// mask (which the brush paints) and its picture on screen, so that the
// frames' processing worker runs on it (with this engine's update step).
class EditorWindowEngine : public WindowTestEngine {
 public:
  EditorWindowEngine() { hasPortraitScaleOptions = false; }  // no portrait-scale model to measure with
  bool SetDisplayImage(ImageBuffer& image) override;
};

// Makes the harness's screen one frame of the window's frame loop: a save
// step on every third frame while one is due, the main window, and the
// deferred actions after it.
void DrawAsFrameLoop(ScreenHarness& ui);

// Whether the progress dialog, or the popup named `name`, is open now.
bool ProgressDialogOpen();
bool PopupOpen(const std::string& name);

// Frames until `done` holds or `limit` frames have passed; whether it held.
bool FramesUntil(ScreenHarness& ui, const std::function<bool()>& done, int limit = 3000);

}  // namespace tarsel::test
