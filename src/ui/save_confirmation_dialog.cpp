// The body of the "Save confirmation" dialog: whether a result may replace a
// file (one photo's) or the files of the batch's output folder. It runs inside
// the popup that the main window began and ends it; "Ok" starts the save or
// the batch, which run elsewhere.
#include "ui/save_confirmation_dialog.h"

#include <imgui.h>

#include <string>

#include "engine/photo_engine.h"
#include "platform/path_functions.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/dialog_header.h"
#include "ui/own_widgets.h"
#include "ui/screen_fonts.h"
#include "ui/texture_ids.h"

namespace tarsel {

std::string SaveConfirmationText(bool forBatch, const std::filesystem::path& outputFolder,
                                 const std::filesystem::path& proposed) {
  if (forBatch) {
    return outputFolder.string() + " is the same folder selected for saving. Do you want to replace your images?";
  }
  return FileNameFromPath(proposed.string()) + " already exists. Do you want to replace it?";
}

void PhotoEngine::DrawOverwriteDialog() {
  const float s = uiScale;
  DrawDialogHeader(TitleFont(fonts), "Are you sure?", IconTexture(*this, resources::kCloseIcon),
                   static_cast<int>(12 * s * 3 + 520 * s), [] { ImGui::CloseCurrentPopup(); }, 12 * s);

  const bool forBatch = CurrentBatchState() != BatchState::kIdle;
  const std::filesystem::path folder = batchQueue.OutputFolder();
  const std::string message = SaveConfirmationText(forBatch, folder, saveSession.ProposedPath());
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520 * s);
  ImGui::TextWrapped("%s", message.c_str());
  ImGui::PopTextWrapPos();

  ImGui::Dummy(ImVec2(0, 12 * s));
  ImGui::SetCursorPosX(ImGui::GetWindowWidth() - 132 * s - ImGui::GetStyle().ItemSpacing.x - 12 * s);
  PushButtonColours(kBlueButtons);
  if (RoundedButton("Ok", ImVec2(66 * s, 36 * s))) {
    ImGui::CloseCurrentPopup();
    if (forBatch) {
      batchControl.StartOrReport();
    } else {
      saveSession.ConfirmProposedPath();
      SaveOutputFile({}, false, false, false, nullptr);
    }
  }
  ImGui::PopStyleColor(3);
  ImGui::SameLine();
  if (RoundedButton("Cancel", ImVec2(66 * s, 36 * s))) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace tarsel
