/*
 * Keeps input from ImGui while held: events are filtered before ImGui sees them, the back end's
 * mouse state is overwritten each frame, and held keys and buttons are cleared when the hold
 * switches.
 */
#include "ui/held_input.h"

#include <imgui.h>

#include <cfloat>

namespace tarsel {

void ForgetImGuiInput() {
  ImGuiIO& io = ImGui::GetIO();
  io.ClearInputKeys();
  io.ClearInputCharacters();
  for (bool& down : io.MouseDown) down = false;
  io.MouseWheel = io.MouseWheelH = 0;
}

void HeldInput::Follow(bool held) {
  // Only a switch clears input, so calling this every frame with the same value leaves live input
  // alone.
  if (held == held_) return;
  held_ = held;
  ForgetImGuiInput();
}

bool HeldInput::HoldsBack(const SDL_Event& event) const {
  if (!held_) return false;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

void HeldInput::MaskBackendInput() const {
  if (!held_) return;
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  for (bool& down : io.MouseDown) down = false;
  io.MouseWheel = io.MouseWheelH = 0;
}

}  // namespace tarsel
