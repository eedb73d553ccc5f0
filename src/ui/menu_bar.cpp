// The menu bar: the settings button at the left end of the main window's
// last row, which opens the "##Settings" dialog with the system information
// of the moment.
#include <imgui.h>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"

namespace tarsel {

bool PhotoEngine::DrawMenuBar() {
  const float s = uiScale;
  ImGui::SetCursorPos(ImVec2(12 * s, ImGui::GetWindowHeight() - 36 * s - 12 * s + (36 * s - 28 * s) / 2));
  if (IconButton(IconTexture(*this, resources::kSettingsIcon), "##settings", ImVec2(20 * s, 20 * s), 0,
                 ImVec2(36 * s, 28 * s), static_cast<int>(ImGui::GetStyle().FrameRounding), kTransparent, kWhite)) {
    // Built once per opening: the dialog shows it until it is opened again.
    Screens(*this).systemInfoText = BuildSystemInfoText();
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::OpenPopup("##Settings");
  }
  return false;
}

}  // namespace tarsel
