// The last row of the main window: the settings button, the portrait-scale
// selector in the middle, and the buttons that finish the work: "Cancel",
// "Save" and "Save As" for one photo, the batch's controls while a batch is
// listed, or "Cancel" and "Apply" for a host application.
#include <imgui.h>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/modal_dialogs.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"
#include "ui/toasts.h"

namespace tarsel {
namespace {

void CentreNextDialog() {
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

// The room that the "Not happy?" button takes at the right of the row.
float NotHappyRoom(const PhotoEngine& engine) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  if (!engine.showNotHappyButton) return spacing;
  return ImGui::CalcTextSize(engine.notHappyLabel.c_str()).x + 3 * spacing;
}

// A host's "Cancel" and "Apply", and the wait for the worker after "Apply".
void DrawHostButtons(PhotoEngine& engine, float windowWidth, float windowHeight) {
  const float s = engine.uiScale;
  ImGui::SameLine(windowWidth - NotHappyRoom(engine) - 180 * s - 18 * s);
  ImGui::SetCursorPosY(windowHeight - 36 * s - 12 * s);
  if (engine.showNotHappyButton) engine.DrawNotHappyButton();

  CentreNextDialog();
  if (ImGui::BeginPopupModal("ProgressApply", nullptr, kModalDialogFlags)) {
    ImGui::Text("Processing in progress...");
    ImGui::EndPopup();
  }

  ImGui::SameLine();
  ImGui::SetCursorPosY(windowHeight - 48 * s);
  if (RoundedButton("Cancel", ImVec2(90 * s, 36 * s))) engine.stopRequested = true;
  ImGui::SameLine();
  ImGui::SetCursorPosY(windowHeight - 48 * s);
  PushButtonColours(kBlueButtons);
  // Enter applies only while the main window itself has the focus, not a
  // dialog over it.
  if (RoundedButton("Apply", ImVec2(90 * s, 36 * s)) || (Screens(engine).enterPressed && ImGui::IsWindowFocused())) {
    engine.runState = engine.busyCounter.load() > 0 ? kRunApplyWhileBusy : kRunApplyFinished;
  }
  ImGui::PopStyleColor(3);
}

}  // namespace

void PhotoEngine::DrawApplyBar() {
  const float s = uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = ImGui::GetWindowWidth();
  const float height = ImGui::GetWindowHeight();
  DrawMenuBar();
  if (!HasImage() && CurrentBatchState() == BatchState::kIdle) return;

  // The selector is centred under the photo when the buttons leave it room.
  ImGui::SameLine();
  const float centreX = ImGui::GetMainViewport()->GetCenter().x - static_cast<float>(sidePanelWidth / 2);
  const float group = 84 * s + (portraitScaleTexts[0].empty() ? 0.0f : 90 * s + 1) + 2 +
                      (iconVariantFlags ? 28 * s + style.ItemSpacing.x : 0.0f);
  const float startX = centreX - group / 2;
  const float limit = width - NotHappyRoom(*this) - 180 * s - (CurrentBatchState() != BatchState::kIdle ? 12 * s : 18 * s);
  if (group < limit - startX) ImGui::SetCursorPosX(startX);
  DrawPortraitScaleIfUsed(0);

  if (!standalone) {
    DrawHostButtons(*this, width, height);
  } else if (CurrentBatchState() == BatchState::kIdle) {
    DrawSaveButtons();
  } else {
    DrawBatchControls();
  }

  if (runState == kRunApplyWhileBusy) {
    // The window closes (run state 4) once the worker has given its last
    // result, a requested rerun included.
    CentreNextDialog();
    ImGui::OpenPopup("ProgressApply");
    if (busyCounter.load() == 0 && !predictor.processAgain) runState = kRunApplyFinished;
  }
  ImGui::SetCursorPosY(height - static_cast<float>(bottomBarHeight));
  ImGui::Separator();
}

void PhotoEngine::DrawSaveButtons() {
  const float s = uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = ImGui::GetWindowWidth();
  const float rowY = ImGui::GetWindowHeight() - 48 * s;
  ImGui::SetCursorPosX(width - NotHappyRoom(*this) - 54 * s - 180 * s - 18 * s + style.ItemInnerSpacing.x);
  ImGui::SetCursorPosY(rowY);
  if (showNotHappyButton) DrawNotHappyButton();

  ImGui::SetCursorPosY(rowY);
  if (RoundedButton("Cancel", ImVec2(90 * s, 36 * s))) stopRequested = true;  // closes the photo
  ImGui::SameLine();
  ImGui::SetCursorPosY(rowY);

  // "Save" and "Save As" form one button, rounded on its outer ends.
  PushButtonColours(kBlueButtons);
  if (IconButton(nullptr, "Save", ImVec2(0, 0), 0, ImVec2(90 * s - 2 * style.FramePadding.x, 36 * s), -1,
                 kTransparent, kWhite, ImVec2(0, 0), ImVec2(1, 1), ImDrawFlags_RoundCornersLeft)) {
    pendingAction = PendingAction::kSave;  // saved after the frame
  }
  ImGui::SameLine(0, style.ItemInnerSpacing.x);
  ImGui::SetCursorPosY(rowY);
  if (IconButton(IconTexture(*this, resources::kSaveAsIcon), "##as", ImVec2(20 * s, 20 * s), 0, ImVec2(54 * s, 36 * s),
                 -1, kTransparent, kWhite, ImVec2(0, 0), ImVec2(1, 1), ImDrawFlags_RoundCornersRight)) {
    pendingAction = PendingAction::kSaveAs;  // the file chooser, after the frame
  }
  ImGui::PopStyleColor(3);
  if (ImGui::IsItemHovered()) ShowTooltip("Save As");
}

}  // namespace tarsel
