#include "ui/key_taps.h"

#include <algorithm>
#include <utility>

namespace tarsel {

bool KeyTaps::HoldsBack(const SDL_Event& event) {
  // The key fields mean something only in key events.
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  const SDL_Scancode key = event.key.keysym.scancode;
  if (event.type == SDL_KEYDOWN) {
    if (std::find(pressed_.begin(), pressed_.end(), key) == pressed_.end()) pressed_.push_back(key);
    return false;
  }
  // A release held back already for this key keeps every later event of it
  // in order behind it.
  const bool releaseHeld = std::any_of(held_.begin(), held_.end(),
                                       [key](const SDL_Event& held) { return held.key.keysym.scancode == key; });
  if (!releaseHeld && std::find(pressed_.begin(), pressed_.end(), key) == pressed_.end()) return false;
  held_.push_back(event);
  return true;
}

void KeyTaps::FrameStarted() {
  pressed_.clear();
  ready_.insert(ready_.end(), held_.begin(), held_.end());
  held_.clear();
}

std::vector<SDL_Event> KeyTaps::TakeReady() { return std::exchange(ready_, {}); }

}  // namespace tarsel
