// The bodies of the progress dialog and of the dialog of a portrait scale
// changed during a batch, with the work's status and progress. Each runs
// inside the popup that the main window began and ends it. Their buttons only
// set engine fields or call engine operations; the save and the batch run
// elsewhere.
#include <imgui.h>

#include <string>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/dialog_header.h"
#include "ui/modal_dialogs.h"
#include "ui/own_widgets.h"
#include "ui/screen_fonts.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"

namespace tarsel {
namespace {

const ImVec4 kWarningOrange = Rgba(255, 136, 51, 255);

// The status line beside the selector, centred on the row of 28-pixel
// buttons.
void DrawStatusLine(const std::string& status, float s, const ImVec4& colour) {
  if (status.empty()) return;
  ImGui::SameLine();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (28 * s - ImGui::CalcTextSize("Aj").y) / 2);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::Text("%s", status.c_str());
  ImGui::PopStyleColor();
}

// The thin progress bar under the dialogs' first row.
void DrawProgressBar(float fraction, float s, const ImVec4& colour) {
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, colour);
  ImGui::ProgressBar(fraction, ImVec2(576 * s, ImGui::GetStyle().FramePadding.y), "");
  ImGui::PopStyleColor();
}

}  // namespace

void PhotoEngine::DrawProgressDialog() {
  const float s = uiScale;
  const bool saving = saveSession.request.confirmed;
  if (!saving) OnResolutionPrompt();
  if (CurrentBatchState() != BatchState::kComplete && !saving) {
    ImGui::PushStyleColor(ImGuiCol_Button, kDimButtons.button);
    if (DrawPortraitScaleIfUsed(0)) {
      if (CurrentBatchState() == BatchState::kRunning) {
        // The run stops where it is; the main window then asks what to do.
        ScreenState& screens = Screens(*this);
        screens.portraitScaleBeforeChange = screens.previousPortraitScaleOverride;
        processingRunning = false;
        resolutionChangedRequest = true;
        LoadModels(initMode, true);
      } else {
        predictor.Invalidate();  // the frame's processing decision runs it again
      }
    }
    ImGui::PopStyleColor();
  }
  DrawStatusLine(StatusText(), s, kWhite);

  ImGui::SameLine(12 * s + 576 * s - 72 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4 * s);
  PushButtonColours(kDimButtons);
  if (RoundedButton("Cancel", ImVec2(72 * s, 28 * s))) {
    // The save of the photo in the editor is cancelled alone and the photo
    // stays; any other work stops (a batch with the save of its photo).
    if (saving && !saveSession.request.stepsOnRequester) {
      saveCancelRequested = true;
    } else {
      stopRequested = true;
    }
  }
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();

  DrawProgressBar(progress, s, kAccentBlue);
  if (!IsBusy()) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void PhotoEngine::DrawResolutionChangedDialog() {
  const float s = uiScale;
  SetStatusText("Resolution was changed");
  const bool saving = saveSession.request.confirmed;
  if (!saving) OnResolutionPrompt();
  const BatchState state = CurrentBatchState();
  const bool scaleOffered = state == BatchState::kIdle || state == BatchState::kListed || state == BatchState::kRunning ||
                            state == BatchState::kInterrupted;
  if (scaleOffered && !saving) {
    ImGui::PushStyleColor(ImGuiCol_Button, kDimButtons.button);
    if (DrawPortraitScaleIfUsed(0) &&
        (predictor.imageDirty || predictor.tileCount != predictor.lastPredictionTileCount)) {
      LoadModels(initMode, true);
    }
    ImGui::PopStyleColor();
  }
  const bool interrupted = state == BatchState::kInterrupted;
  DrawStatusLine(StatusText(), s, interrupted ? kWarningOrange : kWhite);

  const float width = ImGui::GetWindowWidth();
  ImGui::SameLine(width - 12 * s - 140 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4 * s);
  PushButtonColours(kDimButtons);
  if (RoundedButton("Cancel the change", ImVec2(140 * s, 28 * s))) {
    SetPortraitScaleMode(Screens(*this).portraitScaleBeforeChange);
    stopRequested = true;
    ImGui::CloseCurrentPopup();
  }
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();

  DrawProgressBar(progress, s, interrupted ? kWarningOrange : kAccentBlue);

  ImGui::SetCursorPosX(width - 12 * s - 180 * s - ImGui::GetStyle().ItemSpacing.x);
  // The stopped run may still be finishing its photo (a load or a save step
  // that takes its time): a new run would wait for it with the window still.
  ImGui::BeginDisabled(batchQueue.batchThreadActive.load(std::memory_order_acquire));
  PushButtonColours({Rgba(0, 129, 248, 63.75f), Rgba(0, 129, 248, 127.5f), Rgba(0, 129, 248, 38.25f)});
  ImGui::PushStyleColor(ImGuiCol_Text, Rgba(0, 129, 248, 255));
  if (RoundedButton(" Start over ", ImVec2(90 * s, 28 * s))) {
    ImGui::CloseCurrentPopup();
    batchControl.StartOver();
  }
  ImGui::PopStyleColor(4);

  ImGui::SameLine();
  PushButtonColours(kBlueButtons);
  if (RoundedButton(" Resume ", ImVec2(90 * s, 28 * s))) {
    ImGui::CloseCurrentPopup();
    OnStartBatch();
  }
  ImGui::PopStyleColor(3);
  ImGui::EndDisabled();
  ImGui::EndPopup();
}

}  // namespace tarsel
