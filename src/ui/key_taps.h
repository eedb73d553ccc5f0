// Quick key taps for ImGui 1.86, which has no input queue: its key state is
// what the last event left, so a key pressed and released between two frames
// (both events in one batch) is never seen down, and the tap is lost. The
// release of a key that went down in the same batch is held back and given
// to ImGui with the next batch, after a frame has seen the key down.
#pragma once

#include <SDL_events.h>

#include <vector>

namespace tarsel {

class KeyTaps {
 public:
  // For each event of a batch, before ImGui sees it: true for a release to
  // hold back (its key went down in this batch).
  bool HoldsBack(const SDL_Event& event);
  // After ImGui's new frame: the batch has been seen; what was held back is
  // ready for the next batch.
  void FrameStarted();
  // At the start of a batch: the releases held back before the last frame,
  // in their order, to give to ImGui first.
  std::vector<SDL_Event> TakeReady();

 private:
  std::vector<SDL_Scancode> pressed_;  // keys that went down in this batch
  std::vector<SDL_Event> held_;        // releases held back in this batch
  std::vector<SDL_Event> ready_;
};

}  // namespace tarsel
