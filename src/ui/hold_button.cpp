// The view buttons that act while held, and the guard that keeps a press on
// a control from painting the mask.
#include <imgui.h>

#include <string>

#include "engine/photo_creator.h"
#include "resources/resource_ids.h"
#include "ui/keys.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"
#include "ui/toasts.h"

namespace tarsel {
void PhotoEngine::DrawHoldButton(const char* tooltip) {
  const float s = uiScale;
  ImGui::BeginDisabled(Screens(*this).batchLocked);
  const std::string id = "##" + stepNames[3];
  const bool pressed = IconButton(IconTexture(*this, resources::kViewMaskIcon), id.c_str(), ImVec2(20 * s, 20 * s), 0,
                                  ImVec2(36 * s, 36 * s), -1, previewMode ? kAccentBlue : kDarkGrey, kWhite);
  // Like the button, the key does nothing while the batch owns the editor.
  const bool held = pressed || ImGui::IsItemActive() || (!Screens(*this).batchLocked && IsShortcutKeyHeld(SDL_SCANCODE_P));
  const bool showTooltip = ImGui::IsItemHovered() && !ImGui::IsItemActive();
  ImGui::EndDisabled();
  if (held != previewMode) {
    previewMode = held;
    viewChanged = true;
  }
  if (showTooltip) ShowTooltip("%s", tooltip);
}

void PhotoCreator::DrawExtraViewButtons() { DrawHoldButton("Hold to view mask"); }

bool PhotoEngine::ClearMouseHeldIfHovered() {
  if (!ImGui::IsItemHovered()) return false;
  windowSettings.leftButtonDown = 0;
  return true;
}

}  // namespace tarsel
