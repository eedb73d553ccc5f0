// The look of the interface: colour theme and fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>

namespace tarsel {

struct ThemeColor {
  float r, g, b;
};

// Writes the theme's style colours from the six base colours (light, four
// greys from dark to darkest, and two table greys); the colours it does not
// name keep ImGui's dark style. Also sets the window padding to 0.
void SetThemeColors(ThemeColor c0, ThemeColor c1, ThemeColor c2, ThemeColor c3, ThemeColor c4, ThemeColor c5);

// Adds the font in `bytes` (which must outlive ImGui's atlas) at
// `pixels` × `scale` pixels, with the wide glyph ranges (Latin, Cyrillic,
// punctuation, CJK) or the basic ones (Latin, Cyrillic, punctuation), and
// appends it to `fonts`. Nothing for no bytes.
void AddUiFont(std::span<const std::uint8_t> bytes, float scale, std::vector<ImFont*>& fonts, float pixels, bool wide);

}  // namespace tarsel
