// The bodies of the save, progress and resolution dialogs. Each runs inside
// the popup that the main window began and ends it. Until their contents are
// built, a dialog with nothing to ask closes at once, and the progress dialog
// stays up while the engine is busy, as it will with its bar.
#include <imgui.h>

#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::DrawOverwriteDialog() {
  ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void PhotoEngine::DrawResolutionChangedDialog() {
  ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void PhotoEngine::DrawProgressDialog() {
  if (!IsBusy()) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace tarsel
