// The tool bar at the side of the editor (pan and zoom, brush, eraser, the
// brush size and mask inversion) and the brush under the mouse.
#include <imgui.h>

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
    ImGui::VSliderInt("##BrushSize", ImVec2(28 * s, 100 * s), &brushRadius, kMinBrushRadius, kMaxBrushRadius, "%d");
    NoteItem("##BrushSize");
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
