// The editor, shown while a photo is open: the view buttons and the tool bar
// in a column at the left, the image view beside them and the bottom bar
// with the strength slider under the picture.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/keys.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"
#include "ui/toasts.h"

namespace tarsel {
namespace {

ImVec4 Grey(float alpha) { return ImVec4(0.9f, 0.9f, 0.9f, alpha); }

}  // namespace

void PhotoEngine::DrawEditorPanel(int width, int height) {
  const float s = uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetWindowFontScale(1.0f);
  ImGui::Indent(6 * s);
  if (showCompareButton) {
    ImGui::BeginDisabled(Screens(*this).batchLocked);
    const bool pressed = IconButton(IconTexture(*this, resources::kCompareIcon), "##Original", ImVec2(20 * s, 20 * s),
                                    0, ImVec2(36 * s, 36 * s), 0, compareHeld ? kAccentBlue : kDarkGrey, kWhite);
    compareHeld = pressed || ImGui::IsItemActive() || IsShortcutKeyHeld(SDL_SCANCODE_SPACE);
    const bool showTooltip = ImGui::IsItemHovered() && !ImGui::IsItemActive();
    ImGui::EndDisabled();
    if (showTooltip) ShowTooltip("%s", "Hold to view original photo");
  }
  DrawExtraViewButtons();
  ImGui::Dummy(ImVec2(0, 12 * s + style.FramePadding.y));
  if (CurrentBatchState() == BatchState::kIdle) DrawToolBar();
  // Back by as much as the column was indented: the windows and bars drawn
  // after the editor start where they would without it.
  ImGui::Unindent(6 * s);

  const int strip = CurrentBatchState() != BatchState::kIdle ? batchStripHeight : 0;
  ImGui::BeginDisabled(Screens(*this).batchLocked);
  ImGui::SetCursorPosY(0);
  DrawSidePanel(static_cast<int>(static_cast<float>(sidePanelWidth) * s),
                static_cast<int>(static_cast<float>(height) - ImGui::GetCursorPosY() -
                                 static_cast<float>(bottomBarHeight) - static_cast<float>(strip)));
  ImGui::EndDisabled();

  // Past the column: 1.5 paddings, a 36-pixel button and a padding.
  ImGui::SetCursorPos(ImVec2(12 * s * 1.5f + 36 * s + 12 * s, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  DrawImageView(static_cast<int>(static_cast<float>(width) - static_cast<float>(sidePanelWidth) * s - 12 * s),
                height - strip - bottomBarHeight);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - style.ItemSpacing.y - 1);
  DrawBottomBar();
  ImGui::PopStyleVar();
}

void PhotoEngine::DrawBottomBar() {
  if (sidePanelWidth != 0) return;
  const float s = uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float strip = CurrentBatchState() != BatchState::kIdle ? static_cast<float>(batchStripHeight) : 0.0f;
  const float bar = static_cast<float>(bottomBarHeight);
  ImGui::SetCursorPos(ImVec2(0, ImGui::GetWindowHeight() - 2 * bar - strip));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  ImGui::Separator();
  ImGui::PopStyleVar();
  ImGui::SetCursorPosX(0);

  // The separator on its last line (while a batch is listed) ends a pixel
  // below the bar: nothing in it scrolls.
  ImGui::BeginChild("##middlebar", ImVec2(0, bar), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::Dummy(ImVec2(0, 12 * s));
  const float childWidth = ImGui::GetWindowWidth(), childHeight = ImGui::GetWindowHeight();
  const std::string& switchName = stepNames[0];
  const float labelWidth = switchName.empty() ? 0.0f : ImGui::CalcTextSize(switchName.c_str()).x + 20 * s;
  const int w = static_cast<int>(childWidth / 3 - labelWidth);

  ImGui::BeginDisabled(Screens(*this).batchLocked);
  const bool roomForThird = !stepNames[2].empty();
  float x;
  if (ShowsExtraStepButton()) {
    const float extra = roomForThird ? static_cast<float>(w) + style.ItemSpacing.x : 0.0f;
    x = childWidth * 2 / 3 - static_cast<float>(w) - 6 * s - static_cast<float>(sidePanelWidth / 2) - extra;
  } else {
    const float extra = roomForThird ? (static_cast<float>(w) + style.ItemSpacing.x) * 0.5f : 0.0f;
    x = childWidth * 0.5f - static_cast<float>(w / 2) - static_cast<float>(sidePanelWidth / 2) - 6 * s - extra;
  }
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), x));
  const float controlsY = childHeight * 0.5f - 12 * s - style.FramePadding.y;
  ImGui::SetCursorPosY(controlsY);
  DrawOpacitySlider(w);
  ImGui::SameLine();
  ImGui::SetCursorPosY(controlsY);
  DrawMiddleBarExtras(w);
  ImGui::EndDisabled();

  // The layer-mask switch exists only for a host, which makes the layer.
  if (!standalone && stepButtonVisible && !switchName.empty()) {
    ImGui::SameLine(childWidth - ImGui::GetFrameHeight() * 1.4f - ImGui::CalcTextSize(switchName.c_str()).x - 12 * s -
                    style.ItemSpacing.x);
    const bool available = layerMaskAvailable;
    if (!available) {
      ImGui::PushStyleColor(ImGuiCol_Text, Grey(0.6f));
      ImGui::PushStyleColor(ImGuiCol_CheckMark, Grey(0.6f));
    }
    bool enabled = layerMaskEnabled;
    if (DrawToggleSwitch(switchName.c_str(), &enabled, 0, true)) SetLayerMaskEnabled(enabled);
    if (!available) {
      ImGui::PopStyleColor(2);
      if (ImGui::IsItemHovered()) ShowTooltip("%s", "Please copy the layer to create a layer mask");
    }
  }
  if (CurrentBatchState() != BatchState::kIdle) {
    ImGui::SetCursorPosY(childHeight - 1);
    ImGui::Separator();
  }
  ImGui::EndChild();
}

}  // namespace tarsel
