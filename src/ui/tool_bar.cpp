// The tool bar at the side of the editor (pan and zoom, brush, eraser, the
// brush size and mask inversion) and the brush under the mouse.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/item_notes.h"
#include "ui/keys.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"
#include "ui/toasts.h"

namespace tarsel {
namespace {

constexpr int kMinBrushRadius = 1;
constexpr int kMaxBrushRadius = 100;

// The brush size: a vertical slider with its number at the end away from
// the handle. ImGui writes the number at the slider's top, where the handle
// of a large brush covers it, white on the light handle.
void DrawBrushSizeSlider(int& radius, float s) {
  ImGui::VSliderInt("##BrushSize", ImVec2(28 * s, 100 * s), &radius, kMinBrushRadius, kMaxBrushRadius, "");
  NoteItem("##BrushSize");
  const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  char number[16];
  ImFormatString(number, IM_ARRAYSIZE(number), "%d", radius);
  const ImVec2 size = ImGui::CalcTextSize(number);
  const float padding = ImGui::GetStyle().FramePadding.y;
  // The handle moves up as the brush grows: past the middle the number goes
  // to the bottom.
  const bool handleHigh = 2 * (radius - kMinBrushRadius) > kMaxBrushRadius - kMinBrushRadius;
  const float top = handleHigh ? frame.Max.y - padding - size.y : frame.Min.y + padding;
  ImGui::GetWindowDrawList()->AddText(ImVec2(frame.GetCenter().x - size.x / 2, top),
                                      ImGui::GetColorU32(ImGuiCol_Text), number);
}

}  // namespace

void PhotoEngine::DrawToolBar() {
  const float s = uiScale;
  const int rounding = static_cast<int>(ImGui::GetStyle().FrameRounding);
  auto toolButton = [&](int icon, const char* id, bool current, const char* tooltip) {
    const bool pressed = IconButton(IconTexture(*this, icon), id, ImVec2(20 * s, 20 * s), 0, ImVec2(36 * s, 36 * s),
                                    rounding, current ? kAccentBlue : kDarkGrey, kWhite);
    if (ImGui::IsItemHovered()) ShowTooltip("%s", tooltip);
    return pressed;
  };
  // The tool keys act once per press: a held key would otherwise ask for a
  // new pass of the processing in every frame.
  const int tool = maskTool;
  if (toolButton(resources::kPanZoomIcon, "##zoom", tool == kMaskToolPan, "Pan & Zoom") ||
      IsShortcutKeyPressed(SDL_SCANCODE_Z)) {
    maskTool = kMaskToolPan;
    viewChanged = true;
  }
  if (CurrentBatchState() != BatchState::kIdle || !maskToolsAvailable) return;

  const bool ctrl = ImGui::GetIO().KeyCtrl;
  if (toolButton(resources::kBrushIcon, "##brush", tool == kMaskToolBrush, "Brush (Ctrl + click to fill mask)") ||
      IsShortcutKeyPressed(SDL_SCANCODE_B)) {
    maskTool = kMaskToolBrush;
    if (ctrl) FillMask(255);
    viewChanged = true;
  }
  if (toolButton(resources::kEraserIcon, "##eraser", tool == kMaskToolEraser, "Eraser (Ctrl + click to erase mask)") ||
      IsShortcutKeyPressed(SDL_SCANCODE_E)) {
    maskTool = kMaskToolEraser;
    if (ctrl) FillMask(0);
    viewChanged = true;
  }
  if (maskTool != kMaskToolPan) {
    DrawBrushSizeSlider(brushRadius, s);
    if (IsShortcutKeyHeld(SDL_SCANCODE_RIGHTBRACKET)) {
      ++brushRadius;
    } else if (IsShortcutKeyHeld(SDL_SCANCODE_LEFTBRACKET)) {
      --brushRadius;
    }
    brushRadius = std::clamp(brushRadius, kMinBrushRadius, kMaxBrushRadius);
  }
  if (toolButton(resources::kInvertMaskIcon, "##swap", false, "Invert mask") || IsShortcutKeyPressed(SDL_SCANCODE_S))
    InvertMask();
}

void PhotoEngine::PaintMask(int x, int y, bool continueStroke) {
  // The right button reverses the tool only when its press began on the view.
  ScreenState& screens = Screens(*this);
  PaintMaskStroke(screens.maskStroke, x, y, continueStroke,
                  (screens.viewPointer.pressesInView & (1u << ImGuiMouseButton_Right)) != 0);
}

}  // namespace tarsel
