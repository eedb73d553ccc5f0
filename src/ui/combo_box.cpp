/*
 * Draws a combo box whose closed face is drawn by hand: a rounded frame split into a preview field
 * and an arrow cell holding a chevron, with the label to its right. Clicking the frame opens the
 * popup. While the popup is open, the function returns BeginComboPopup's result, so callers add
 * their items and call ImGui::EndCombo only when it is true, as with ImGui::BeginCombo.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"
#include "ui/toasts.h"

namespace tarsel {

bool ComboBox(const char* label, const char* preview, const ImVec2& size, ImGuiComboFlags flags) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Size constraints set for the list apply to the popup, not to this item.
  const ImGuiNextWindowDataFlags nextWindowFlags = g.NextWindowData.Flags;
  // Cleared before the SkipItems return so that size constraints meant for the list never reach
  // the next window; they are put back only just before the popup begins.
  g.NextWindowData.ClearFlags();
  if (window->SkipItems) return false;
  const ImGuiStyle& style = g.Style;
  const ImGuiID id = window->GetID(label);

  const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
  const float frameHeight = std::max(size.y, labelSize.y + style.FramePadding.y * 2.0f);
  // The arrow cell is as wide as the frame is tall, plus one horizontal padding.
  const float arrowWidth = frameHeight + style.FramePadding.x;
  // size.x is used only when it leaves room for the label, the arrow, the spacing and two
  // paddings; otherwise the item width applies. Example: label 40, arrow 23, spacing 4, padding 4
  // needs more than 75, so a size.x of 60 falls back to CalcItemWidth.
  const float width = size.x > labelSize.x + arrowWidth + style.ItemInnerSpacing.x + 2.0f * style.FramePadding.x
                          ? size.x
                          : ImGui::CalcItemWidth();
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect frame(pos, ImVec2(pos.x + width, pos.y + frameHeight));
  // The layout box includes the label at the right, but only the frame reacts to the pointer.
  const ImRect total(frame.Min,
                     ImVec2(frame.Max.x + (labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f),
                            frame.Max.y));
  ImGui::ItemSize(total, style.FramePadding.y);
  if (!ImGui::ItemAdd(total, id, &frame)) return false;
  NoteItem(label);

  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(frame, id, &hovered, &held);
  // Derived from the item's id, so each combo has its own popup.
  const ImGuiID popupId = ImHashStr("##ComboPopup", 0, id);
  bool open = ImGui::IsPopupOpen(popupId, ImGuiPopupFlags_None);
  // A press only opens the popup; open is set at once so the list begins in this same frame.
  if (pressed && !open) {
    ImGui::OpenPopupEx(popupId, ImGuiPopupFlags_None);
    open = true;
  }

  ImDrawList* drawList = window->DrawList;
  const float arrowLeft = frame.Max.x - arrowWidth;
  ImGui::RenderNavHighlight(frame, id);
  // The preview part keeps the plain frame colour; only the arrow cell lights up under the
  // pointer.
  drawList->AddRectFilled(frame.Min, ImVec2(arrowLeft, frame.Max.y), ImGui::GetColorU32(ImGuiCol_FrameBg),
                          style.FrameRounding, ImDrawFlags_RoundCornersLeft);
  drawList->AddRectFilled(ImVec2(arrowLeft, frame.Min.y), frame.Max,
                          ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg), style.FrameRounding,
                          ImDrawFlags_RoundCornersRight);
  // A chevron (an open three-point line), not ImGui's filled triangle.
  const float fontSize = g.FontSize;
  const float r = 0.4f * fontSize;
  const ImVec2 c(arrowLeft + style.FramePadding.y + fontSize / 2,
                 frame.Min.y + frameHeight / 2 - labelSize.y / 2 + fontSize / 2);
  // A downward V: the outer points sit 0.866r to each side and 0.433r above the centre, and the
  // tip sits 0.433r below it. With a 15-pixel font, r is 6, so the V is about 10.4 pixels wide and
  // 5.2 pixels tall.
  const ImVec2 chevron[3] = {ImVec2(c.x - 0.866f * r, c.y - 0.433f * r), ImVec2(c.x, c.y + 0.433f * r),
                             ImVec2(c.x + 0.866f * r, c.y - 0.433f * r)};
  drawList->AddPolyline(chevron, 3, ImGui::GetColorU32(ImGuiCol_Text), ImDrawFlags_None, 2.0f);
  ImGui::RenderFrameBorder(frame.Min, frame.Max, style.FrameRounding);
  if (preview != nullptr) {
    // A preview too long for the box (a device's full name) ends in an
    // ellipsis, and the whole text shows while the pointer rests on it:
    // never cut off silently mid-word.
    const ImVec2 textSize = ImGui::CalcTextSize(preview);
    // The preview starts three paddings in from the frame's left edge.
    const ImVec2 textMin(frame.Min.x + 3.0f * style.FramePadding.x, frame.Min.y + (frameHeight - textSize.y) / 2);
    const float textRight = arrowLeft - style.FramePadding.x;
    ImGui::RenderTextEllipsis(drawList, textMin, ImVec2(textRight, frame.Max.y), textRight, textRight, preview, nullptr,
                              &textSize);
    // The tooltip appears only when the text really overflows, the pointer is over the frame and
    // the list is closed.
    if (textMin.x + textSize.x > textRight && hovered && !open) ShowTooltip("%s", preview);
  }
  if (labelSize.x > 0.0f) {
    ImGui::RenderText(ImVec2(frame.Max.x + style.ItemInnerSpacing.x, frame.Min.y + style.FramePadding.y), label);
  }
  if (!open) return false;
  g.NextWindowData.Flags = nextWindowFlags;
  return ImGui::BeginComboPopup(popupId, frame, flags);
}

}  // namespace tarsel
