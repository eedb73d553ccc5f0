#include "ui/dialog_header.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/own_widgets.h"
#include "ui/ui_scale.h"

namespace tarsel {

void DrawDialogHeader(ImFont* font, const char* title, ImTextureID closeIcon, int width,
                      const std::function<void()>& close, float top) {
  if (ImGui::GetCurrentWindow()->SkipItems) return;
  const float s = CurrentUiScale();
  ImGui::PushFont(font);
  ImGui::SetCursorPosY(top);
  // A title too long for the row (a question naming a file) wraps before
  // the cross instead of running under it.
  const float closeX = static_cast<float>(width) - 28 * s - top;
  const float wrapX = closeX - ImGui::GetStyle().ItemSpacing.x;
  const bool wraps = ImGui::GetCursorPosX() + ImGui::CalcTextSize(title).x > wrapX;
  ImGui::PushTextWrapPos(wrapX);
  ImGui::TextWrapped("%s", title);
  ImGui::PopTextWrapPos();
  const float belowTitle = ImGui::GetCursorPosY();
  ImGui::SameLine(closeX);
  ImGui::SetCursorPosY(top + ImGui::CalcTextSize("A").y - 28 * s);
  ImGui::PopFont();

  ImGui::PushStyleColor(ImGuiCol_Button, kTransparent);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kTransparent);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, kTransparent);
  // The title only makes the id unique per dialog: shown, it would repeat
  // the title beside the cross and push the button past the dialog's edge.
  const std::string id = "##CANCELCLOSE" + std::string(title);
  if (IconButton(closeIcon, id.c_str(), ImVec2(20 * s, 20 * s), 0, ImVec2(28 * s, 28 * s), -1, kTransparent, kWhite)) {
    close();
  }
  ImGui::PopStyleColor(3);
  if (wraps) ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), belowTitle));
  ImGui::Dummy(ImVec2(0, 12));
}

}  // namespace tarsel
