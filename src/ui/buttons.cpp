// The button-like widgets: a plain rounded button, an icon button and the
// plus button of the batch strip.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"

namespace tarsel {
namespace {

// Lays out a button-like item of `size` at the cursor; false when it is
// clipped (nothing more to do this frame).
bool AddButtonItem(const char* label, ImGuiID id, const ImVec2& size, ImRect& box) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  box = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size, ImGui::GetStyle().FramePadding.y);
  if (!ImGui::ItemAdd(box, id)) return false;
  NoteItem(label);
  return true;
}

ImU32 ButtonColour(bool hovered, bool held) {
  return ImGui::GetColorU32(held && hovered ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
}

ImGuiButtonFlags WithRepeat(ImGuiButtonFlags flags) {
  if (GImGui->LastItemData.InFlags & ImGuiItemFlags_ButtonRepeat) flags |= ImGuiButtonFlags_Repeat;
  return flags;
}

// ImGui's button without its label: the frame of `sizeArg` (0: fitted to the
// label) with its colours and border. False when the item is clipped.
bool ButtonFrame(const char* label, const ImVec2& sizeArg, ImGuiButtonFlags flags, ImRect& box, bool& pressed) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = window->GetID(label);
  const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
  const ImVec2 size = ImGui::CalcItemSize(sizeArg, labelSize.x + style.FramePadding.x * 2.0f,
                                          labelSize.y + style.FramePadding.y * 2.0f);
  if (!AddButtonItem(label, id, size, box)) return false;
  bool hovered = false, held = false;
  pressed = ImGui::ButtonBehavior(box, id, &hovered, &held, WithRepeat(flags));
  ImGui::RenderNavHighlight(box, id);
  ImGui::RenderFrame(box.Min, box.Max, ButtonColour(hovered, held), true, style.FrameRounding);
  return true;
}

}  // namespace

bool RoundedButton(const char* label, const ImVec2& sizeArg, ImGuiButtonFlags flags) {
  ImRect box;
  bool pressed = false;
  if (!ButtonFrame(label, sizeArg, flags, box, pressed)) return false;
  // Aligned in the whole frame, not inside the padding: fixed-size buttons
  // of the screens centre their labels exactly.
  const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
  ImGui::RenderTextClipped(box.Min, box.Max, label, nullptr, &labelSize, ImGui::GetStyle().ButtonTextAlign, &box);
  return pressed;
}

bool IconButton(ImTextureID texture, const char* label, ImVec2 imageSize, float textWidth, ImVec2 frameSize,
                int padding, const ImVec4& background, const ImVec4& tint, const ImVec2& uv0, const ImVec2& uv1,
                ImDrawFlags corners) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = window->GetID(label);

  if (imageSize.x <= 0.0f) imageSize.x = imageSize.y;
  if (imageSize.y <= 0.0f) imageSize.y = imageSize.x;
  const ImVec2 pad = padding >= 0 ? ImVec2(static_cast<float>(padding), static_cast<float>(padding))
                                   : style.FramePadding;
  ImVec2 textSize = ImGui::CalcTextSize(label, nullptr, true);
  const bool showLabel = textSize.x > 0.0f;
  if (showLabel) textSize.x = std::max(textSize.x, textWidth);

  const float contentWidth = imageSize.x + (showLabel ? pad.x + textSize.x : 0.0f);
  const float tallest = std::max({imageSize.y, textSize.y, frameSize.y});
  const ImVec2 size = frameSize.x > 0.0f
                          ? ImVec2(std::max(contentWidth, frameSize.x), tallest)
                          : ImVec2(contentWidth + (showLabel ? pad.x : 0.0f) + 2.0f * pad.x + style.FrameRounding,
                                   tallest + 2.0f * pad.y);
  ImRect box;
  if (!AddButtonItem(label, id, size, box)) return false;

  bool hovered = false, held = false;
  const bool pressed = ImGui::ButtonBehavior(box, id, &hovered, &held, WithRepeat(0));
  const ImU32 fill = background.w > 0.0f ? ImGui::GetColorU32(background) : ButtonColour(hovered, held);
  ImGui::RenderNavHighlight(box, id);
  window->DrawList->AddRectFilled(box.Min, box.Max, fill, style.FrameRounding, corners);

  // Image and label centred in the box, each centred on the box's middle line.
  const ImVec2 centre = box.GetCenter();
  const float left = centre.x - contentWidth / 2;
  if (texture != nullptr && tint.w > 0.0f) {
    const ImVec2 imageMin(left, centre.y - imageSize.y / 2);
    window->DrawList->AddImage(texture, imageMin, ImVec2(imageMin.x + imageSize.x, imageMin.y + imageSize.y), uv0,
                               uv1, ImGui::GetColorU32(tint));
  }
  if (showLabel) ImGui::RenderText(ImVec2(left + imageSize.x + pad.x, centre.y - textSize.y / 2), label);
  return pressed;
}

bool PlusButton(const char* label, const ImVec2& sizeArg, const ImVec2& plusSize, float barThickness,
                ImGuiButtonFlags flags) {
  ImRect box;
  bool pressed = false;
  if (!ButtonFrame(label, sizeArg, flags, box, pressed)) return false;
  const ImVec2 c = box.GetCenter();
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(ImVec2(c.x - plusSize.x / 2, c.y - barThickness / 2),
                          ImVec2(c.x + plusSize.x / 2, c.y + barThickness / 2), colour);
  drawList->AddRectFilled(ImVec2(c.x - barThickness / 2, c.y - plusSize.y / 2),
                          ImVec2(c.x + barThickness / 2, c.y + plusSize.y / 2), colour);
  return pressed;
}

}  // namespace tarsel
