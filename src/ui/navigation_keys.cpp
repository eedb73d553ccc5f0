// The keys that step through the current photo's folder: Left Alt and Left
// Shift held with the Left or Right arrow (repeating while held).
#include <imgui.h>

#include "engine/photo_engine.h"
#include "ui/keys.h"

namespace tarsel {

void PhotoEngine::HandleNavigationKeys() { HandleImageNavigationKeys(); }

bool PhotoEngine::HandleImageNavigationKeys() {
  // The right-hand Alt and Shift do not count.
  if (!IsKeyHeld(SDL_SCANCODE_LALT) || !IsKeyHeld(SDL_SCANCODE_LSHIFT) || CurrentBatchState() != BatchState::kIdle) return false;
  // A dialog has the user's attention; the photo under it stays.
  constexpr ImGuiPopupFlags kAnyPopup = ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel;
  if (fileDialog.IsOpen() || ImGui::IsPopupOpen("", kAnyPopup)) return false;
  if (IsKeyPressedNow(SDL_SCANCODE_LEFT)) {
    OpenAdjacentImage(-1);
    return true;
  }
  if (IsKeyPressedNow(SDL_SCANCODE_RIGHT)) {
    OpenAdjacentImage(+1);
    return true;
  }
  return false;
}

}  // namespace tarsel
