// Where ImGui sees the mouse, taken from the desktop's own events. ImGui
// 1.86's SDL back end reads the pointer from the desktop's global state,
// which on X11 stops following the mouse while a button is held (the window
// holds the pointer then): a brush stroke painted only the point where it
// began, and a dragged slider kept its value. The motion and button events
// carry the position all along, also outside the window while it holds the
// pointer.
#pragma once

#include <SDL.h>
#include <imgui.h>

namespace tarsel {

class PointerFromEvents {
 public:
  explicit PointerFromEvents(Uint32 windowId) : windowId_(windowId) {}
  // Every event from the desktop, also those held back from ImGui.
  void Follow(const SDL_Event& event);
  // After the SDL back end's new frame and before ImGui's: while the pointer
  // is over the window or a button is held, the last position an event
  // gave. Elsewhere the back end's own answer stands.
  void ApplyTo(ImGuiIO& io) const;

 private:
  void TakePosition(Uint32 windowId, Sint32 x, Sint32 y);

  Uint32 windowId_;
  bool known_ = false;
  bool inside_ = false;
  ImVec2 position_;
};

}  // namespace tarsel
