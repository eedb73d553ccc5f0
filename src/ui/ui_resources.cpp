// Theme, icons, fonts and UI scale, loaded once when the window opens.
#include "ui/ui_resources.h"

#include "engine/photo_engine.h"
#include "platform/display_dpi.h"
#include "platform/embedded_resources.h"
#include "resources/resource_ids.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/ui_scale.h"

namespace tarsel {
namespace {

// Each list holds inclusive pairs of first and last code points and ends with 0, which is the form
// ImGui's glyph ranges take; the atlas reads them when it builds, so they are static.
constexpr ImWchar kWideGlyphRanges[] = {0x0020, 0x00FF, 0x0400, 0x044F, 0x2000, 0x206F, 0x3000, 0x30FF, 0x31F0,
                                        0x31FF, 0xFF00, 0xFFEF, 0xFFFD, 0xFFFD, 0x4E00, 0x9FAF, 0};
// The basic set is the first three pairs of the wide set.
constexpr ImWchar kBasicGlyphRanges[] = {0x0020, 0x00FF, 0x0400, 0x044F, 0x2000, 0x206F, 0};
constexpr ImWchar kIconGlyphRanges[] = {0xF000, 0xF950, 0};

// An opaque grey of 8-bit `level`.
ImVec4 Grey(int level) { return Rgba(level, level, level, 255); }
ThemeColor ThemeGrey(int level) {
  const ImVec4 grey = Grey(level);
  return {grey.x, grey.y, grey.z};
}
ImVec4 WithAlpha(ThemeColor c, float alpha) { return ImVec4(c.r, c.g, c.b, alpha); }

// Merges the icon font's glyphs into the last font added, at 18 pixels.
void AddIconFont(float scale) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const auto bytes = platform::FindEmbeddedResource(resources::kIconFont);
  // Merging needs a font to merge into.
  if (bytes.empty() || atlas.Fonts.empty()) return;
  ImFontConfig config;
  // Merged glyphs join the last font in the atlas; LoadUiResourcesAtDpi calls this after
  // LoadFonts, so that is the last of LoadFonts' fonts that loaded.
  config.MergeMode = true;
  config.PixelSnapH = true;
  // The bytes are the program's embedded data, so the atlas must not free them.
  config.FontDataOwnedByAtlas = false;
  // The size is 18 pixels times the font scale, whatever the size of the font the glyphs are
  // merged into.
  atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), 18.0f * scale,
                             &config, kIconGlyphRanges);
}

}  // namespace

void SetThemeColors(ThemeColor c0, ThemeColor c1, ThemeColor c2, ThemeColor c3, ThemeColor c4, ThemeColor c5) {
  (void)c5;  // kept for the table colours of later screens
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  ImVec4* colors = style.Colors;
  colors[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
  colors[ImGuiCol_TextDisabled] = Grey(168);
  for (ImGuiCol id : {ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_BorderShadow}) colors[id] = Grey(30);
  colors[ImGuiCol_PopupBg] = WithAlpha(c3, 0.95f);
  // Frames and buttons share one grey with their hover and active states.
  for (ImGuiCol id : {ImGuiCol_Border, ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive,
                      ImGuiCol_Button, ImGuiCol_ButtonActive, ImGuiCol_HeaderHovered}) {
    colors[id] = Grey(65);
  }
  // Only hovered buttons are lighter, and DrawToggleSwitch uses this slot for the track of a
  // switch that is off.
  colors[ImGuiCol_ButtonHovered] = Grey(87);
  for (ImGuiCol id : {ImGuiCol_Header, ImGuiCol_HeaderActive}) colors[id] = Grey(44);
  for (ImGuiCol id : {ImGuiCol_TitleBg, ImGuiCol_TitleBgActive}) colors[id] = WithAlpha(c3, 1.0f);
  for (ImGuiCol id : {ImGuiCol_TitleBgCollapsed, ImGuiCol_MenuBarBg, ImGuiCol_ScrollbarBg}) {
    colors[id] = WithAlpha(c2, 0.1f);
  }
  colors[ImGuiCol_ScrollbarGrab] = WithAlpha(c1, 0.9f);
  colors[ImGuiCol_ScrollbarGrabHovered] = WithAlpha(c1, 0.95f);
  for (ImGuiCol id : {ImGuiCol_ScrollbarGrabActive, ImGuiCol_ResizeGrip, ImGuiCol_ResizeGripHovered,
                      ImGuiCol_ResizeGripActive, ImGuiCol_PlotLinesHovered, ImGuiCol_PlotHistogramHovered}) {
    colors[id] = WithAlpha(c1, 1.0f);
  }
  for (ImGuiCol id : {ImGuiCol_CheckMark, ImGuiCol_SliderGrab, ImGuiCol_SliderGrabActive, ImGuiCol_PlotLines,
                      ImGuiCol_PlotHistogram}) {
    // c0, the light colour, marks values: check marks, slider grabs and plots.
    colors[id] = WithAlpha(c0, 1.0f);
  }
  colors[ImGuiCol_TableHeaderBg] = WithAlpha(c4, 1.0f);
  colors[ImGuiCol_TextSelectedBg] = WithAlpha(c0, 0.3f);
}

void AddUiFont(std::span<const std::uint8_t> bytes, float scale, std::vector<ImFont*>& fonts, float pixels, bool wide) {
  if (bytes.empty()) return;
  ImFontConfig config;
  // With no oversampling and PixelSnapH set, the glyphs sit on whole pixels and take less room in
  // the atlas.
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  config.FontBuilderFlags = 1;
  // The bytes are embedded in the program and outlive the atlas.
  config.FontDataOwnedByAtlas = false;
  ImFont* font = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()),
                                                            static_cast<int>(bytes.size()), pixels * scale, &config,
                                                            wide ? kWideGlyphRanges : kBasicGlyphRanges);
  // A font that fails to load is not appended, so the fonts after it move down one place in the
  // list the screens index.
  if (font != nullptr) fonts.push_back(font);
}

void PhotoEngine::ApplyColorTheme() {
  // c0 is the light grey, c1 to c3 darken step by step, and c4 and c5 come from 8-bit greys.
  SetThemeColors({0.9f, 0.9f, 0.9f}, {0.25f, 0.25f, 0.25f}, {0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f},
                 ThemeGrey(165), ThemeGrey(105));
}

void PhotoEngine::LoadFonts(float scale) {
  // In the order the screens select them. A missing font is skipped; ImGui's
  // own font serves when none was added.
  AddUiFont(platform::FindEmbeddedResource(resources::kRegularFont), scale, fonts, 18.0f, true);
  AddUiFont(platform::FindEmbeddedResource(resources::kBoldFont), scale, fonts, 18.0f, true);
  // The heading font gets the basic ranges only.
  AddUiFont(platform::FindEmbeddedResource(resources::kHeadingFont), scale, fonts, 32.0f, false);
}

void PhotoEngine::LoadUiResources() {
  // This check runs first so that an already loaded UI does not read the desktop DPI again.
  if (Screens(*this).uiResourcesLoaded) return;
  LoadUiResourcesAtDpi(platform::ReadDesktopDpi());
}

void PhotoEngine::LoadUiResourcesAtDpi(double dpi) {
  if (Screens(*this).uiResourcesLoaded) return;
  ScreenState& screens = Screens(*this);
  // The flag is set before anything loads, so a second call never adds the fonts to the atlas
  // again, even when this call fails part way.
  screens.uiResourcesLoaded = true;
  ApplyColorTheme();
  // Each icon id's texture goes into its own slot of the icon set.
  for (const int id : UiIconSet::kResourceIds) LoadTextureResource(id, *iconTextures.SlotFor(id));
  // The fonts follow the desktop's DPI even below 96; the UI scale does not.
  screens.fontScale = static_cast<float>(dpi / platform::kStandardDpi);
  LoadFonts(screens.fontScale);
  AddIconFont(screens.fontScale);
  screens.desktopUiScale = InitialUiScale(dpi);
  // fontScale must be set before ApplyUiScale reads it. For example, at twice the standard DPI in
  // a 1600 by 900 client area the fit is 1.25, so the UI scale is 1.25 and ApplyUiScale draws text
  // at 1.25 / 2 = 0.625 of the font size.
  ApplyUiScale(*this, FittedUiScale(screens.desktopUiScale, windowSettings.clientWidth, windowSettings.clientHeight));
}

}  // namespace tarsel
