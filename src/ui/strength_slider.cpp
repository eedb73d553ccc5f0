#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"
#include "ui/ui_scale.h"

namespace tarsel {

bool DrawStrengthSlider(const char* label, ImGuiDataType dataType, void* value, const void* minimum,
                        const void* maximum, const char* format, ImGuiSliderFlags flags, float minimumHeight) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  ImGuiContext& g = *GImGui;
  const ImGuiStyle& style = g.Style;
  const ImGuiID id = window->GetID(label);

  const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
  const float width = ImGui::CalcItemWidth();
  const float height = std::floor(std::max(minimumHeight, labelSize.y + style.FramePadding.y));
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect frame(pos, ImVec2(pos.x + width, pos.y + height));

  // The frame alone is the item: the label beside it takes no room.
  const bool inputAllowed = (flags & ImGuiSliderFlags_NoInput) == 0;
  ImGui::ItemSize(frame, style.FramePadding.y);
  if (!ImGui::ItemAdd(frame, id, &frame, inputAllowed ? ImGuiItemFlags_Inputable : 0)) return false;
  NoteItem(label);
  if (format == nullptr) format = ImGui::DataTypeGetInfo(dataType)->PrintFmt;

  const bool hovered = ImGui::ItemHoverable(frame, id);
  bool typing = inputAllowed && ImGui::TempInputIsActive(id);
  if (!typing) {
    const bool tabbedInto = inputAllowed && (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0;
    const bool clicked = hovered && g.IO.MouseClicked[0];
    if (tabbedInto || clicked || g.NavActivateId == id || g.NavActivateInputId == id) {
      ImGui::SetActiveID(id, window);
      ImGui::SetFocusID(id, window);
      ImGui::FocusWindow(window);
      g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
      if (inputAllowed && (tabbedInto || (clicked && g.IO.KeyCtrl) || g.NavActivateInputId == id)) typing = true;
    }
  }
  if (typing) {
    const bool clamp = (flags & ImGuiSliderFlags_AlwaysClamp) != 0;
    return ImGui::TempInputScalar(frame, id, label, dataType, value, format, clamp ? minimum : nullptr,
                                  clamp ? maximum : nullptr);
  }

  const ImU32 frameColour = ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_FrameBgActive
                                               : hovered        ? ImGuiCol_FrameBgHovered
                                                                : ImGuiCol_FrameBg);
  ImGui::RenderNavHighlight(frame, id);
  ImGui::RenderFrame(frame.Min, frame.Max, frameColour, true, style.GrabRounding);

  ImRect grab;
  const bool changed = ImGui::SliderBehavior(frame, id, dataType, value, minimum, maximum, format, flags, &grab);
  if (changed) ImGui::MarkItemEdited(id);

  ImDrawList* drawList = window->DrawList;
  const float grabWidth = grab.Max.x - grab.Min.x;
  if (grabWidth > 0.0f && grab.Min.x > frame.Min.x + style.FrameRounding) {
    // The track up to the grab, in the button colour: the strength applied.
    const float fillEnd = grab.Max.x + grabWidth / 2 - CurrentUiScale();
    drawList->AddRectFilled(frame.Min, ImVec2(fillEnd, frame.Max.y), ImGui::GetColorU32(ImGuiCol_Button),
                            style.GrabRounding);
  }
  if (grabWidth > 0.0f) {
    drawList->AddCircleFilled(grab.GetCenter(), height / 2,
                              ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab),
                              32);
  }

  char text[64];
  const char* textEnd = text + ImGui::DataTypeFormatString(text, IM_ARRAYSIZE(text), dataType, value, format);
  ImGui::RenderTextClipped(frame.Min, frame.Max, text, textEnd, nullptr, ImVec2(0.5f, 0.5f));
  if (labelSize.x > 0.0f) {
    ImGui::RenderText(ImVec2(frame.Max.x + style.ItemInnerSpacing.x, frame.Min.y + style.FramePadding.y), label);
  }
  return changed;
}

}  // namespace tarsel
