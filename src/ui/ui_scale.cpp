#include "ui/ui_scale.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/photo_engine.h"
#include "platform/display_dpi.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

float currentUiScale = 1.0f;

}  // namespace

float CurrentUiScale() { return currentUiScale; }

bool ApplyUiScale(PhotoEngine& engine, float scale) {
  // The renderer's objects (shaders, buffers, font texture) do not depend on
  // the style, and the fonts keep their sizes, so they are not remade: this
  // OpenGL back end loses track of its buffer sizes when its objects are
  // destroyed and recreated, and then draws nothing.
  ImGuiStyle& style = ImGui::GetStyle();
  ImVec4 colors[ImGuiCol_COUNT];
  std::copy(std::begin(style.Colors), std::end(style.Colors), colors);
  style = ImGuiStyle();
  style.WindowRounding = 0.0f;
  style.ChildRounding = 4.0f;
  style.PopupRounding = 4.0f;
  style.FrameRounding = 3.5f;
  style.ScrollbarRounding = 4.0f;
  style.GrabRounding = 4.0f;
  style.ScaleAllSizes(scale);
  std::copy(std::begin(colors), std::end(colors), style.Colors);
  // The scale is the program's own value: the SDL back end rewrites the
  // framebuffer scale of ImGui's IO record every frame. The fonts keep the
  // size they were made at, but a scale made smaller than the desktop's for
  // a small window draws the text smaller too, so that it keeps its place in
  // the layout.
  const float fontScale = Screens(engine).fontScale;
  ImGui::GetIO().FontGlobalScale = fontScale > scale ? scale / fontScale : 1.0f;
  engine.uiScale = scale;
  currentUiScale = scale;
  engine.UpdateBandHeights();
  return true;
}

float InitialUiScale(double dpi) { return std::max(static_cast<float>(dpi / platform::kStandardDpi), 1.0f); }

float FittedUiScale(float desktopScale, int clientWidth, int clientHeight) {
  const float fit = std::min(static_cast<float>(clientWidth) / kLayoutWidth,
                             static_cast<float>(clientHeight) / kLayoutHeight);
  if (desktopScale <= std::max(fit, 1.0f)) return desktopScale;
  return std::max(std::floor(fit * 4.0f) / 4.0f, 1.0f);
}

bool FitUiScaleToWindow(PhotoEngine& engine) {
  const WindowSettings& window = engine.windowSettings;
  const float scale = FittedUiScale(Screens(engine).desktopUiScale, window.clientWidth, window.clientHeight);
  if (scale == engine.uiScale) return false;
  ApplyUiScale(engine, scale);
  return true;
}

}  // namespace tarsel
