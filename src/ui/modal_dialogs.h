// What the program's modal dialogs share: popups centred on the screen,
// without title bar, fixed in place and sized to their content, most with a
// cross in their first row.
#pragma once

#include <imgui.h>

namespace tarsel {

constexpr ImGuiWindowFlags kModalDialogFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize;

}  // namespace tarsel
