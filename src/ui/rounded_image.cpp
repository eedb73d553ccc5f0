/*
 * Draws a texture as a clickable-free ImGui item with rounded corners and an optional outline, and
 * returns whether the mouse is over it.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/item_notes.h"
#include "ui/own_widgets.h"

namespace tarsel {

bool RoundedImage(const char* id, ImTextureID texture, const ImVec2& size, const ImVec2& uv0, const ImVec2& uv1,
                  const ImVec4& tint, const ImVec4& border, ImDrawFlags corners) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID itemId = window->GetID(id);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(box);
  // A box clipped out of view adds no item, so nothing is drawn and it reports not hovered.
  if (!ImGui::ItemAdd(box, itemId)) return false;
  NoteItem(id);

  // A null texture leaves only the outline.
  if (texture != nullptr) {
    window->DrawList->AddImageRounded(texture, box.Min, box.Max, uv0, uv1, ImGui::GetColorU32(tint),
                                      style.FrameRounding, corners);
  }
  // A border colour with zero alpha draws no outline.
  if (border.w > 0.0f) {
    const float b = style.FrameBorderSize;
    window->DrawList->AddRect(ImVec2(box.Min.x + b / 3, box.Min.y + b / 4), ImVec2(box.Max.x - b / 3, box.Max.y),
                              ImGui::GetColorU32(border), style.FrameRounding, corners, b);
  }
  return ImGui::IsItemHovered();
}

}  // namespace tarsel
