// The body of the "##Settings" dialog, run inside the popup that the main
// window began; it ends it. Not built yet: the dialog closes at once.
#include <imgui.h>

#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::DrawSettingsDialog() {
  ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace tarsel
