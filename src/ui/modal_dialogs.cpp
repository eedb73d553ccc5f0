// Whether the user is in the middle of a modal dialog. Photos dropped on the
// window or reached with the navigation keys would free the photo that the
// dialog is about (a save to confirm, a batch to resume), so they wait.
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/photo_engine.h"

namespace tarsel {

bool PhotoEngine::IsModalDialogOpen() const {
  // Asked for in this frame: the main window opens it in the next one.
  if (saveSession.request.confirmationWanted || resolutionChangedRequest) return true;
  const auto* context = static_cast<const ImGuiContext*>(imguiContext);
  if (context == nullptr) return false;
  for (const ImGuiPopupData& popup : context->OpenPopupStack) {
    // A popup opened this frame has no window before it is first begun.
    if (popup.Window == nullptr || (popup.Window->Flags & ImGuiWindowFlags_Modal) != 0) return true;
  }
  return false;
}

}  // namespace tarsel
