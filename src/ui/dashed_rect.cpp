/*
 * Draws a dashed rectangle outline whose corners are cut by short diagonal strokes, in coordinates
 * relative to the window. It also registers the rectangle as an item under `id`, so it can be
 * found like any other item.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"

namespace tarsel {

void AddDashedLine(ImDrawList* drawList, const ImVec2& from, const ImVec2& to, int dashCount, float thickness,
                   ImU32 colour) {
  // A negative count becomes zero, which gives one solid line.
  if (dashCount < 0) dashCount = 0;
  // The span is truncated toward zero to whole pixels.
  const float dx = static_cast<float>(static_cast<int>(to.x - from.x));
  const float dy = static_cast<float>(static_cast<int>(to.y - from.y));
  // A count of n splits the line into 2n+1 equal pieces, and n+1 dashes fill the even pieces.
  // Example: a count of 2 gives 5 pieces, with dashes at 0–0.2, 0.4–0.6 and 0.8–1.
  const float pieces = static_cast<float>(2 * dashCount + 1);
  for (int k = 0; k <= dashCount; ++k) {
    const float start = static_cast<float>(2 * k) / pieces;
    const float end = static_cast<float>(2 * k + 1) / pieces;
    drawList->AddLine(ImVec2(from.x + dx * start, from.y + dy * start), ImVec2(from.x + dx * end, from.y + dy * end),
                      colour, thickness);
  }
}

void DrawDashedRect(const char* id, const ImVec2& topLeft, const ImVec2& bottomRight, float dashUnit, float thickness,
                    ImU32 colour) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // A unit of zero or less draws nothing, which also keeps the divisions below from dividing by
  // zero.
  if (window->SkipItems || dashUnit <= 0.0f) return;
  const ImVec2 a(window->Pos.x + topLeft.x, window->Pos.y + topLeft.y);
  const ImVec2 b(window->Pos.x + bottomRight.x, window->Pos.y + bottomRight.y);
  // Registered without taking room, so that it can be found like any item.
  if (ImGui::ItemAdd(ImRect(a, b), window->GetID(id))) NoteItem(id);

  ImDrawList* drawList = window->DrawList;
  const float u = dashUnit;
  const float inset = 1.68f * u;  // the corner's diagonal and a gap
  // The gap count is half the side's length in units. Example: 100 pixels with u = 10 gives 5 gaps
  // and 6 dashes.
  const int across = static_cast<int>((b.x - a.x) / u * 0.5f);
  const int down = static_cast<int>((b.y - a.y) / u * 0.5f);
  AddDashedLine(drawList, ImVec2(a.x + inset, a.y), ImVec2(b.x - inset, a.y), across, thickness, colour);
  AddDashedLine(drawList, ImVec2(a.x + inset, b.y), ImVec2(b.x - inset, b.y), across, thickness, colour);
  AddDashedLine(drawList, ImVec2(a.x, a.y + inset), ImVec2(a.x, b.y - inset), down, thickness, colour);
  AddDashedLine(drawList, ImVec2(b.x, a.y + inset), ImVec2(b.x, b.y - inset), down, thickness, colour);

  // Each corner stroke runs from (near, far) to (far, near) and stays inside the 1.68u inset,
  // which leaves a gap before the dashed sides.
  const float near = 0.14f * u, far = 0.84f * u;
  drawList->AddLine(ImVec2(a.x + near, a.y + far), ImVec2(a.x + far, a.y + near), colour, thickness);
  drawList->AddLine(ImVec2(b.x - near, a.y + far), ImVec2(b.x - far, a.y + near), colour, thickness);
  drawList->AddLine(ImVec2(a.x + near, b.y - far), ImVec2(a.x + far, b.y - near), colour, thickness);
  drawList->AddLine(ImVec2(b.x - near, b.y - far), ImVec2(b.x - far, b.y - near), colour, thickness);
}

}  // namespace tarsel
