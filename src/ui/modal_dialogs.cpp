// Whether the user is in the middle of a modal dialog. Photos dropped on the
// window or reached with the navigation keys would free the photo that the
// dialog is about (a save to confirm, a batch to resume), so they wait; the
// progress dialog only shows work under way, which an open may stop.
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/photo_engine.h"
#include "ui/screen_state.h"

namespace tarsel {

namespace {

// A modal dialog is open, or asked for and opening with the next frame; the
// one of `ignoredId` (0: none) aside.
bool ModalOpenBesides(const PhotoEngine& engine, ImGuiID ignoredId) {
  // Asked for in this frame: the main window opens it in the next one.
  if (engine.saveSession.request.confirmationWanted || engine.resolutionChangedRequest) return true;
  const auto* context = static_cast<const ImGuiContext*>(engine.imguiContext);
  if (context == nullptr) return false;
  for (const ImGuiPopupData& popup : context->OpenPopupStack) {
    if (ignoredId != 0 && popup.PopupId == ignoredId) continue;
    // A popup opened this frame has no window before it is first begun.
    if (popup.Window == nullptr || (popup.Window->Flags & ImGuiWindowFlags_Modal) != 0) return true;
  }
  return false;
}

}  // namespace

bool PhotoEngine::IsModalDialogOpen() const { return ModalOpenBesides(*this, 0); }

bool PhotoEngine::DialogAwaitsAnswer() const { return ModalOpenBesides(*this, Screens(*this).progressPopupId); }

}  // namespace tarsel
