// Input held back from the window while the desktop's file dialog is open:
// the window goes on drawing and answering the desktop, but ImGui sees no
// key, button, wheel, text or pointer. ImGui 1.86 has no switch for that,
// and its SDL back end reads the mouse from SDL itself, so both the events
// and the back end's mouse state are held back here; whatever ImGui held
// down is forgotten when the hold starts and when it ends, so that no key
// or button stays "down" afterwards.
#pragma once

#include <SDL.h>

namespace tarsel {

class HeldInput {
 public:
  // Once per frame, before the events: whether input is to be held now.
  void Follow(bool held);
  bool Held() const { return held_; }
  // True for an input event that must not reach ImGui now.
  bool HoldsBack(const SDL_Event& event) const;
  // After the SDL back end's new frame and before ImGui's: while held, the
  // pointer is nowhere and no button is down.
  void MaskBackendInput() const;

 private:
  bool held_ = false;
};

// Every key, button, wheel movement and typed character that ImGui holds.
void ForgetImGuiInput();

}  // namespace tarsel
