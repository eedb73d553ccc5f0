// Which of the loaded UI fonts (regular, bold, heading; fewer when a font is
// missing) a screen uses for what; nullptr (ImGui's default) when none is
// loaded.
#pragma once

#include <vector>

#include <imgui.h>

namespace tarsel {

// Dialog titles: the bold font when all three are loaded.
inline ImFont* TitleFont(const std::vector<ImFont*>& fonts) {
  if (fonts.empty()) return nullptr;
  return fonts.size() >= 3 ? fonts[1] : fonts[0];
}

// The bold font when there is one.
inline ImFont* SecondFont(const std::vector<ImFont*>& fonts) {
  if (fonts.empty()) return nullptr;
  return fonts.size() >= 2 ? fonts[1] : fonts[0];
}

// The heading font when all three are loaded.
inline ImFont* HeadingFont(const std::vector<ImFont*>& fonts) {
  if (fonts.empty()) return nullptr;
  return fonts.size() >= 3 ? fonts[2] : fonts[0];
}

}  // namespace tarsel
