/*
 * Draws the body of the popup that asks whether to discard the unsaved mask: a header with the
 * question and a close cross, one explanatory line, and the Save, Discard and Cancel buttons
 * aligned to the right. Every way out goes through one lambda, which records the answer on the
 * engine's DiscardQuestion and closes the popup. The function ends the popup itself, so the caller
 * must not.
 */
#include "ui/discard_dialog.h"

#include <imgui.h>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/dialog_header.h"
#include "ui/keys.h"
#include "ui/own_widgets.h"
#include "ui/screen_fonts.h"
#include "ui/texture_ids.h"

namespace tarsel {

std::string DiscardQuestionText(const std::string& photoName) {
  return "Discard the changes to " + photoName + "?";
}

void DrawDiscardDialog(PhotoEngine& engine) {
  const float s = engine.uiScale;
  DiscardQuestion& question = engine.discardQuestion;
  const auto answer = [&question](DiscardAnswer given) {
    question.Answer(given);
    ImGui::CloseCurrentPopup();
  };
  const float textWidth = 520 * s;
  const std::string title = DiscardQuestionText(question.PhotoName());
  DrawDialogHeader(TitleFont(engine.fonts), title.c_str(), IconTexture(engine, resources::kCloseIcon),
                   static_cast<int>(12 * s * 3 + textWidth), [&] { answer(DiscardAnswer::kCancel); }, 12 * s);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWidth);
  ImGui::TextWrapped("The mask painted with the brush and the eraser has not been saved.");
  ImGui::PopTextWrapPos();

  const ImVec2 button(90 * s, 36 * s);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::Dummy(ImVec2(0, 12 * s));
  // Right-aligns three buttons and two gaps 12 scaled pixels from the window's edge. Example: at
  // scale 1 with spacing 8, the row starts at width − 298.
  ImGui::SetCursorPosX(ImGui::GetWindowWidth() - 3 * button.x - 2 * spacing - 12 * s);
  PushButtonColours(kBlueButtons);
  if (RoundedButton("Save", button)) answer(DiscardAnswer::kSave);
  // Only Save takes the blue colours; the three pushed colours are popped before the other
  // buttons.
  ImGui::PopStyleColor(3);
  ImGui::SameLine();
  if (RoundedButton("Discard", button)) answer(DiscardAnswer::kDiscard);
  ImGui::SameLine();
  if (RoundedButton("Cancel", button) || IsKeyPressedNow(SDL_SCANCODE_ESCAPE, false)) answer(DiscardAnswer::kCancel);
  ImGui::EndPopup();
}

}  // namespace tarsel
