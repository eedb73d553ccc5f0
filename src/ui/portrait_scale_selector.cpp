// The portrait-scale selector: "Auto" and the three portrait classes as one
// row of joined buttons. A choice recomputes the tile count; with a digit
// key held it also switches the model revision.
#include "ui/portrait_scale_selector.h"

#include <imgui.h>

#include "engine/photo_engine.h"
#include "pixels/tile_count.h"
#include "resources/resource_ids.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"
#include "ui/toasts.h"

namespace tarsel {
namespace {

int ClassIcon(int portraitClass) {
  return portraitClass == kPortraitHalfLength   ? resources::kHalfLengthIcon
         : portraitClass == kPortraitFullLength ? resources::kFullLengthIcon
                                                : resources::kCloseUpIcon;
}

}  // namespace

int AutoPortraitScaleIcon(float faceSize) {
  return faceSize > 0.001 ? ClassIcon(PortraitClassOf(faceSize)) : resources::kAutomaticIcon;
}

bool PhotoEngine::DrawPortraitScaleSelector(int) {
  const float s = uiScale;
  const int before = portraitScaleOverride;
  bool changed = false;
  const bool automaticOffered = !portraitScaleTexts[0].empty();
  // One button of the row; its colour shows the choice as it is before it.
  auto choice = [&](int icon, const char* label, int mode, ImVec2 frame, int rounding, ImDrawFlags corners) {
    const bool selected = portraitScaleOverride == mode;
    if (IconButton(IconTexture(*this, icon), label, ImVec2(20 * s, 20 * s), 0, frame, rounding,
                   selected ? kAccentBlue : kTransparent, kWhite, ImVec2(0, 0), ImVec2(1, 1), corners)) {
      SwitchModelByKey();
      SetPortraitScaleMode(mode);
      changed = true;
    }
    if (ImGui::IsItemHovered()) ShowTooltip("%s", portraitScaleTexts[mode].c_str());
  };
  const ImVec2 square(28 * s, 28 * s);
  if (automaticOffered) {
    choice(AutoPortraitScaleIcon(faceSize), "Auto", 0, ImVec2(90 * s - 12 * s, 28 * s), static_cast<int>(8 * s),
           ImDrawFlags_RoundCornersLeft);
    ImGui::SameLine(0, 1);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0);
  }
  choice(resources::kCloseUpIcon, "##face1", 1, square, 0,
         automaticOffered ? ImDrawFlags_RoundCornersNone : ImDrawFlags_RoundCornersLeft);
  ImGui::SameLine(0, 1);
  if (!automaticOffered) ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0);
  choice(resources::kHalfLengthIcon, "##face2", 2, square, 0, ImDrawFlags_RoundCornersNone);
  ImGui::PopStyleVar();
  ImGui::SameLine(0, 1);
  choice(resources::kFullLengthIcon, "##face3", 3, square, static_cast<int>(ImGui::GetStyle().FrameRounding),
         ImDrawFlags_RoundCornersRight);
  ImGui::SameLine();
  // Only a change moves the value that "Cancel the change" goes back to.
  if (changed) Screens(*this).previousPortraitScaleOverride = before;
  return changed;
}

bool PhotoEngine::DrawPortraitScaleIfUsed(int passedOn) {
  return hasPortraitScaleOptions && DrawPortraitScaleSelector(passedOn);
}

}  // namespace tarsel
