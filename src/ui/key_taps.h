// Quick key taps and shortcuts for ImGui 1.86, which has no input queue: its
// key state is what the last event left, so a key pressed and released
// between two frames (both events in one batch) is never seen down, and the
// tap is lost; and a Ctrl released in the same batch as the key it went with
// leaves the key seen without it. Each key changes at most once per batch as
// ImGui sees it: an event that would change a key a second time waits for
// the next batch, after a frame has seen the first change, and so does a
// modifier key's change after another key went down in the batch; every key
// event after one that waits waits too, so that the keys keep their order.
#pragma once

#include <SDL_events.h>

#include <vector>

namespace tarsel {

class KeyTaps {
 public:
  // For each event of a batch, before ImGui sees it (and with the events
  // before it already given to ImGui): true for an event to hold back.
  bool HoldsBack(const SDL_Event& event);
  // After ImGui's new frame: the batch has been seen; what was held back is
  // ready for the next batch.
  void FrameStarted();
  // At the start of a batch: the events held back before the last frame, in
  // their order, to go through HoldsBack first, as the batch's first events.
  std::vector<SDL_Event> TakeReady();

 private:
  std::vector<SDL_Scancode> changed_;  // keys that changed in this batch
  bool keyPressed_ = false;            // a key other than a modifier went down in this batch
  std::vector<SDL_Event> held_;        // events held back in this batch
  std::vector<SDL_Event> ready_;
};

// Gives `event` to ImGui through its SDL back end. The back end takes the
// modifiers of a key event from SDL's state when it is given the event, which
// is the state after the whole batch; they are taken from the event itself,
// as they were when its key went down or up.
void PassEventToImGui(const SDL_Event& event);

}  // namespace tarsel
