// The screens' colours given as 8-bit values, and the button colour sets that
// they push around their buttons.
#pragma once

#include <imgui.h>

#include "ui/own_widgets.h"

namespace tarsel {

struct ButtonColours {
  ImVec4 button, hovered, active;
};

// The primary buttons.
inline const ButtonColours kBlueButtons{kAccentBlue, kAccentBlueLight, kAccentBlueLight};
// Buttons that stay in the background: a white veil, a grey one when touched.
inline const ButtonColours kDimButtons{Rgba(255, 255, 255, 25.5f), Rgba(196, 204, 212, 89.25f),
                                       Rgba(196, 204, 212, 89.25f)};

// Pushes the three button colours; ImGui::PopStyleColor(3) takes them back.
inline void PushButtonColours(const ButtonColours& colours) {
  ImGui::PushStyleColor(ImGuiCol_Button, colours.button);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colours.hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, colours.active);
}

}  // namespace tarsel
