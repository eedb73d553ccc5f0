#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"
#include "ui/ui_scale.h"

namespace tarsel {

ImRect KnobFreeSide(const ImRect& frame, float knobCentreX, float knobRadius) {
  const float leftEnd = knobCentreX - knobRadius;
  const float rightStart = knobCentreX + knobRadius;
  if (leftEnd - frame.Min.x >= frame.Max.x - rightStart) return ImRect(frame.Min, ImVec2(leftEnd, frame.Max.y));
  return ImRect(ImVec2(rightStart, frame.Min.y), frame.Max);
}

float StrengthSliderWidthToFit(float textWidth, float height) {
  // With the knob (as wide as the bar is high) in the middle, each side
  // holds the text and a frame padding on either side of it.
  return 2 * (textWidth + 2 * ImGui::GetStyle().FramePadding.x) + height;
}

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
  // The value is written where the knob is not: centred in the wider part
  // of the track beside it. Centred in the whole track, it lay under the
  // knob around the middle of the range.
  ImRect textBox = frame;
  if (grabWidth > 0.0f) {
    const ImVec2 centre = grab.GetCenter();
    const float radius = height / 2;
    drawList->AddCircleFilled(centre, radius,
                              ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab),
                              32);
    textBox = KnobFreeSide(frame, centre.x, radius);
  }

  char text[64];
  const char* textEnd = text + ImGui::DataTypeFormatString(text, IM_ARRAYSIZE(text), dataType, value, format);
  ImGui::RenderTextClipped(textBox.Min, textBox.Max, text, textEnd, nullptr, ImVec2(0.5f, 0.5f));
  if (labelSize.x > 0.0f) {
    ImGui::RenderText(ImVec2(frame.Max.x + style.ItemInnerSpacing.x, frame.Min.y + style.FramePadding.y), label);
  }
  return changed;
}

}  // namespace tarsel
