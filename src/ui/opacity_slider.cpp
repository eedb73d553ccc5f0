// The strength slider of the bottom bar: the effect in percent, 50 again on
// a double-click; while it is dragged the view follows at the size shown.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "engine/photo_engine.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"

namespace tarsel {

void PhotoEngine::DrawOpacitySlider(int width) {
  const std::string& name = stepNames[1];
  if (name.empty()) return;
  const float s = uiScale;
  const std::string format = name + ": %.0f";
  ImFont* font = fonts.size() >= 2 ? fonts[1] : fonts.empty() ? nullptr : fonts[0];

  const float height = static_cast<float>(static_cast<int>(24 * s));

  ImGui::SetWindowFontScale(0.8f);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 12 * s);
  ImGui::PushStyleColor(ImGuiCol_Button, kAccentBlue);
  ImGui::PushFont(font);
  // The value is written beside the knob: a bar too narrow for that (a high
  // UI scale in a small window) grows about its place.
  char widest[64];
  ImFormatString(widest, IM_ARRAYSIZE(widest), format.c_str(), static_cast<double>(effectStrengthMaximum));
  const float fitting = StrengthSliderWidthToFit(ImGui::CalcTextSize(widest).x, height);
  const float sliderWidth = std::max(static_cast<float>(width), fitting);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() - (sliderWidth - static_cast<float>(width)) / 2);
  ImGui::PushItemWidth(sliderWidth);
  const float minimum = 0.0f;
  float& percent = Screens(*this).strengthPercent;
  bool changed = DrawStrengthSlider("##alpha", ImGuiDataType_Float, &percent, &minimum, &effectStrengthMaximum,
                                    format.c_str(), 0, height);
  if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && ImGui::IsItemHovered()) {
    ImGui::ClearActiveID();
    percent = defaultEffectStrength * 100.0f;
    changed = true;
  }
  // While the knob is held, the picture follows at the size it is shown.
  FollowStrengthDrag(ImGui::IsItemActive());
  ImGui::PopItemWidth();
  ImGui::PopFont();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::SetWindowFontScale(1.0f);

  if (changed && percent / 100.0f != effectStrength) SetEffectStrength(percent / 100.0f);
  ClearMouseHeldIfHovered();
}

}  // namespace tarsel
