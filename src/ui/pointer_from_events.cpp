/*
 * Records the last pointer position that motion and button events give for one window, and whether
 * the pointer is inside it. ApplyTo hands ImGui that position only once an event has given one.
 */
#include "ui/pointer_from_events.h"

namespace tarsel {

void PointerFromEvents::Follow(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      TakePosition(event.motion.windowID, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TakePosition(event.button.windowID, event.button.x, event.button.y);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != windowId_) return;
      if (event.window.event == SDL_WINDOWEVENT_ENTER) inside_ = true;
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) inside_ = false;
      break;
    default:
      break;
  }
}

void PointerFromEvents::TakePosition(Uint32 windowId, Sint32 x, Sint32 y) {
  if (windowId != windowId_) return;
  position_ = ImVec2(static_cast<float>(x), static_cast<float>(y));
  known_ = true;
}

void PointerFromEvents::ApplyTo(ImGuiIO& io) const {
  if (!known_) return;
  bool held = false;
  // Any held mouse button counts, so a drag that leaves the window still follows the events.
  for (const bool down : io.MouseDown) held = held || down;
  if (inside_ || held) io.MousePos = position_;
}

}  // namespace tarsel
