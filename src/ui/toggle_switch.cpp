/*
 * Draws an on/off switch as a custom ImGui item: a rounded track with a white knob, with the label
 * to its left or, with switchFirst, to its right. Sizes come from the current UI scale and the
 * style's padding. A click toggles *value, and the function returns true only in the frame the
 * value flipped.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"
#include "ui/ui_scale.h"

namespace tarsel {

bool DrawToggleSwitch(const char* label, bool* value, float minimumWidth, bool switchFirst) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = window->GetID(label);

  // At UI scale 1 the item is 28 high and the track is 39.2 by 21.
  const float height = 28.0f * CurrentUiScale();
  const float trackWidth = 1.4f * height;
  const float trackHeight = 0.75f * height;
  const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
  // Text after "##" is not measured, so an id-only label adds no width and no spacing.
  const float labelWidth = labelSize.x > 0.0f ? labelSize.x + style.ItemInnerSpacing.x : 0.0f;

  const ImVec2 pos = window->DC.CursorPos;
  const ImRect box(pos, ImVec2(pos.x + std::max(minimumWidth, trackWidth + labelWidth), pos.y + height));
  ImGui::ItemSize(box, style.FramePadding.y);
  // A clipped item is neither interactive nor drawn, and the function returns false.
  if (!ImGui::ItemAdd(box, id)) return false;
  NoteItem(label);

  const float centreY = (box.Min.y + box.Max.y) * 0.5f - style.FramePadding.y;
  const float trackLeft = switchFirst ? box.Min.x : box.Max.x - trackWidth;
  const ImRect track(trackLeft, centreY - trackHeight / 2, trackLeft + trackWidth, centreY + trackHeight / 2);
  const ImVec2 labelPos = switchFirst ? ImVec2(box.Min.x + trackWidth + style.ItemSpacing.x, box.Min.y)
                                      : ImVec2(box.Min.x, box.Min.y);

  bool hovered = false, held = false;
  // Only the track reacts to the mouse, so clicking the label does nothing.
  const bool pressed = ImGui::ButtonBehavior(track, id, &hovered, &held);
  if (pressed) {
    *value = !*value;
    ImGui::MarkItemEdited(id);
  }

  ImDrawList* drawList = window->DrawList;
  ImGui::RenderNavHighlight(box, id);
  drawList->AddRectFilled(track.Min, track.Max,
                          *value ? ImGui::GetColorU32(kAccentBlue) : ImGui::GetColorU32(ImGuiCol_ButtonHovered),
                          trackHeight / 2);
  // The knob leaves half of FramePadding.x free on each side: with a 21-high track and a padding
  // of 4 the radius is 8.5, and when the switch is on the knob's centre sits 10.5 in from the
  // track's right end.
  const float radius = (trackHeight - style.FramePadding.x) / 2;
  const float knobX = *value ? track.Max.x - style.FramePadding.x / 2 - radius
                             : track.Min.x + style.FramePadding.x / 2 + radius;
  drawList->AddCircleFilled(ImVec2(knobX, track.Min.y + style.FramePadding.x / 2 + radius), radius,
                            ImGui::GetColorU32(kWhite), 32);
  ImGui::RenderText(ImVec2(labelPos.x, labelPos.y + style.FramePadding.y / 2), label);
  return pressed;
}

}  // namespace tarsel
