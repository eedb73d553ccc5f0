#include "ui/pointer_from_events.h"

namespace tarsel {

void PointerFromEvents::Follow(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.windowID != windowId_) return;
      position_ = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      known_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.windowID != windowId_) return;
      position_ = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      known_ = true;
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

void PointerFromEvents::ApplyTo(ImGuiIO& io) const {
  if (!known_) return;
  bool held = false;
  for (const bool down : io.MouseDown) held = held || down;
  if (inside_ || held) io.MousePos = position_;
}

}  // namespace tarsel
