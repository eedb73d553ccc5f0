#include "ui/ui_scale.h"

#include <imgui.h>

#include <algorithm>

#include "engine/photo_engine.h"
#include "platform/display_dpi.h"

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
  // framebuffer scale of ImGui's IO record every frame.
  ImGui::GetIO().FontGlobalScale = 1.0f;
  engine.uiScale = scale;
  currentUiScale = scale;
  return true;
}

float InitialUiScale(double dpi) { return std::max(static_cast<float>(dpi / platform::kStandardDpi), 1.0f); }

}  // namespace tarsel
