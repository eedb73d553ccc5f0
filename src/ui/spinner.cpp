/*
 * Draws the busy spinner with ImGui's internal item API. DrawSpinner reserves a box as one item,
 * then strokes two polylines through DrawGeneratedPolyline: a full ring in the background colour
 * and an arc in the foreground colour, both starting at an angle that grows with ImGui's clock.
 * ShowSpinnerWindow puts one spinner in a fixed window at the middle of the main viewport.
 */
#include "ui/spinner.h"

#include <imgui_internal.h>

#include <cmath>

#include "ui/frame_schedule.h"
#include "ui/own_widgets.h"
#include "ui/ui_scale.h"

namespace tarsel {

void DrawGeneratedPolyline(const ImVec2& centre, int count, const std::function<ImVec2(int)>& offsetOf, ImU32 colour,
                           float thickness) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PathClear();
  for (int i = 0; i < count; ++i) {
    const ImVec2 offset = offsetOf(i);
    drawList->PathLineTo(ImVec2(centre.x + offset.x, centre.y + offset.y));
  }
  drawList->PathStroke(colour, ImDrawFlags_None, thickness);
  drawList->PathClear();
}

void DrawSpinner(const char* label, float radius, float thickness, const ImVec4& colour, const ImVec4& background,
                 float speed, float arcAngle) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = window->GetID(label);
  const ImVec2 pos = window->DC.CursorPos;
  // Two radii wide; the height adds the frame padding above and below, and both strokes are
  // centred on the whole box.
  const ImRect box(pos, ImVec2(pos.x + 2 * radius, pos.y + 2 * (radius + style.FramePadding.y)));
  ImGui::ItemSize(box, style.FramePadding.y);
  if (!ImGui::ItemAdd(box, id)) return;
  AnimateNextFrame();  // it turns on ImGui's clock

  // Both strokes use this one point count, which ImGui derives from the radius for circles of that
  // size.
  const int count = window->DrawList->_CalcCircleAutoSegmentCount(radius);
  const ImVec2 centre = box.GetCenter();
  // The start angle turns with the clock: at speed 6, two seconds in, both strokes begin 12
  // radians on.
  const float start = static_cast<float>(ImGui::GetTime()) * speed;
  const ShapeRadius shape{radius, 0};
  auto faded = [&style](ImVec4 c) {
    c.w *= style.Alpha;
    return ImGui::ColorConvertFloat4ToU32(c);
  };
  auto at = [&shape](float angle) { return ImVec2(std::cos(angle) * shape(angle), std::sin(angle) * shape(angle)); };
  DrawGeneratedPolyline(
      centre, count, [&](int i) { return at(6.2831855f / static_cast<float>(count - 1) * static_cast<float>(i) + start); },
      faded(background), thickness);
  // Steps of arcAngle over count end one step short: with 12 points and 3π/2, the arc stops at
  // 11/12 of 3π/2.
  DrawGeneratedPolyline(
      centre, count, [&](int i) { return at(static_cast<float>(i) * arcAngle / static_cast<float>(count) + start); },
      faded(colour), thickness);
}

void ShowSpinnerWindow(const std::string& id) {
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                      ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
  const float s = CurrentUiScale();
  const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
  ImGui::SetNextWindowPos(ImVec2(centre.x - 40 * s, centre.y - 40 * s), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(80 * s, 80 * s), ImGuiCond_Always);
  const std::string name = id + "win";
  ImGui::Begin(name.c_str(), nullptr, kFlags);
  // Above the modal dialog that is waiting for the work it shows.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const ImVec2 size = ImGui::GetWindowSize();
  // Centres the 40-wide spinner across the window: (80 - 40) / 2 = 20 pixels in at scale 1.
  ImGui::SetCursorPos(ImVec2((size.x - 40 * s) / 2, (size.y - 40 * s) / 2));
  DrawSpinner(id.c_str(), 20 * s, 5 * s, kAccentBlue, ImVec4(1, 1, 1, 0), 6.0f, 4.712389f);
  ImGui::End();
}

}  // namespace tarsel
