// The frame of every screen: the queued error as a toast, one borderless
// window over the client area, the modal dialogs in a fixed order, the editor
// or the start screen, the batch strip, the apply bar and the toasts, and at
// the end the frame's processing decision.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/photo_engine.h"
#include "ui/button_colours.h"
#include "ui/discard_dialog.h"
#include "ui/keys.h"
#include "ui/main_window_layout.h"
#include "ui/modal_dialogs.h"
#include "ui/screen_state.h"
#include "ui/toasts.h"

namespace tarsel {
namespace {

// Dialogs open centred on the screen.
void CentreNextDialog(const ImVec2& centre) { ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f)); }

// A dialog that waits for the user's answer about the batch or a file. The
// progress dialog, opened meanwhile, would close it for good: the batch
// thread that still finishes its photo behind "Resolution Was Changed" keeps
// the engine busy. The progress dialog comes once the answer is given, when
// the work is still under way.
bool QuestionOpen() {
  return ImGui::IsPopupOpen("Resolution Was Changed") || ImGui::IsPopupOpen("Save confirmation") ||
         ImGui::IsPopupOpen(kDiscardDialog);
}

}  // namespace

float MainWindowWidth(int windowWidth, int clientWidth) {
  // The frame's width is never negative: a window reported narrower than its
  // client area would otherwise give a width of billions.
  const std::int64_t frame = std::max<std::int64_t>(std::int64_t{windowWidth} - clientWidth, 0);
  return static_cast<float>(frame) / 2.75f + static_cast<float>(clientWidth);
}

void PhotoEngine::DrawMainWindow(int width, int height) {
  const float s = uiScale;
  if (const HostProgressCallback host = hostProgressCallback.Get()) host(this, progress);
  Screens(*this).strengthPercent = effectStrength * 100.0f;
  Screens(*this).secondaryPercent = secondaryAmount * 100.0f;
  ShowQueuedMessages(*this);

  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(MainWindowWidth(windowSettings.width, width), static_cast<float>(height)),
                           ImGuiCond_Always);
  Screens(*this).batchLocked = CurrentBatchState() == BatchState::kRunning;
  ImGui::Begin("##MainWindow", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoBringToFrontOnFocus);
  Screens(*this).enterPressed = IsKeyPressedNow(SDL_SCANCODE_RETURN) || IsKeyPressedNow(SDL_SCANCODE_KP_ENTER);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12 * s, 12 * s));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 2.0f);
  CheckHiddenKeys();

  const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
  CentreNextDialog(centre);
  DrawNotHappyPopup();

  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12 * s);
  CentreNextDialog(centre);
  if (ImGui::BeginPopupModal("Resolution Was Changed", nullptr,
                             kModalDialogFlags | ImGuiWindowFlags_NoScrollWithMouse)) {
    DrawResolutionChangedDialog();
  }
  CentreNextDialog(centre);
  if (ImGui::BeginPopupModal("Save confirmation", nullptr, kModalDialogFlags)) DrawOverwriteDialog();
  CentreNextDialog(centre);
  if (ImGui::BeginPopupModal(kDiscardDialog, nullptr, kModalDialogFlags)) DrawDiscardDialog(*this);
  ImGui::PopStyleVar();

  ImGui::PushStyleColor(ImGuiCol_PopupBg, Rgba(30, 30, 30, 255));
  ImGui::PushStyleColor(ImGuiCol_Border, Rgba(65, 65, 65, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * s, 24 * s));
  CentreNextDialog(centre);
  if (ImGui::BeginPopupModal("##Settings", nullptr, kModalDialogFlags)) DrawSettingsDialog();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);

  // One dialog request per frame: a second one waits for the next frame.
  const std::string progressName = progressTitle + "###progress";
  Screens(*this).progressPopupId = ImGui::GetID(progressName.c_str());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8 * s);
  if (resolutionChangedRequest) {
    resolutionChangedRequest = false;
    batchQueue.state = BatchState::kInterrupted;
    SetStatusText("Resolution was changed");
    ImGui::OpenPopup("Resolution Was Changed");
  } else if (saveSession.request.confirmationWanted) {
    saveSession.request.confirmationWanted = false;
    ImGui::OpenPopup("Save confirmation");
  } else if (discardQuestion.AwaitsAnswer() && !ImGui::IsPopupOpen(kDiscardDialog)) {
    ImGui::OpenPopup(kDiscardDialog);
  } else {
    // Set only here: left unused by a frame that opens a dialog instead, the
    // position would move the next window the content begins.
    ImGui::SetNextWindowBgAlpha(0.9f);
    CentreNextDialog(centre);
    if (ImGui::BeginPopupModal(progressName.c_str(), nullptr, kModalDialogFlags)) {
      DrawProgressDialog();
    } else if (IsBusy() && !QuestionOpen()) {
      ImGui::OpenPopup(progressName.c_str());
    }
  }
  ImGui::PopStyleVar();

  if (HasImage()) {
    ImGui::SetCursorPosY(12 * s);
    DrawEditorPanel(static_cast<int>(ImGui::GetWindowWidth()), height);
  } else if (CurrentBatchState() == BatchState::kIdle) {
    ImGui::SetCursorPos(ImVec2(12 * s, ImGui::GetWindowHeight() - 20 * s - 12 * s - ImGui::GetStyle().ItemSpacing.y));
    DrawStartScreen(width, height, centre);
  } else {
    DrawBottomBar();
    DrawStartScreen(width, height, centre);
  }
  DrawBatchStrip(width, height);
  DrawApplyBar();

  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 5 * s);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, Rgba(43, 43, 43, 100));
  DrawToasts(*this, static_cast<int>(ImGui::GetWindowWidth()));
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();

  ImGui::PopStyleVar(2);
  ImGui::End();
  Redraw();
}

}  // namespace tarsel
