// Fonts, icon font, icons and UI scale as the window loads them, and the
// icon script that the committed icons come from.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/photo_engine.h"
#include "platform/embedded_resources.h"
#include "resources/resource_ids.h"
#include "test_support/child_process.h"
#include "test_support/screen_harness.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

constexpr ImWchar kGearGlyph = 0xF013;  // one of the icon font's glyphs

// The fonts are made at the desktop's DPI; the UI scale follows it as far
// as the window has room for the layout (1280 × 720 at scale 1), and text is
// drawn no larger than the UI scale has it.
TEST(UiResources, FontSizesAndScaleFollowTheDpi) {
  struct Case {
    double dpi;
    int width, height;
    float text, heading, uiScale;
  };
  const Case cases[] = {{96, 1280, 720, 18, 32, 1.0f},      {144, 1920, 1080, 27, 48, 1.5f},
                        {72, 1280, 720, 13.5f, 24, 1.0f},   {144, 1280, 720, 27, 48, 1.0f},
                        {192, 1280, 720, 36, 64, 1.0f},     {192, 1700, 1000, 36, 64, 1.25f},
                        {192, 2560, 1440, 36, 64, 2.0f}};
  for (const Case& c : cases) {
    PhotoEngine engine;
    test::ScreenHarness ui(engine, {.dpi = c.dpi, .width = c.width, .height = c.height});
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.width) + " × " + std::to_string(c.height));
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale * engine.fonts[0]->FontSize,
                    std::min(engine.fonts[0]->FontSize, 18 * engine.uiScale));
    ASSERT_EQ(engine.fonts.size(), 3u) << c.dpi;
    EXPECT_FLOAT_EQ(engine.fonts[0]->FontSize, c.text) << c.dpi;
    EXPECT_FLOAT_EQ(engine.fonts[1]->FontSize, c.text) << c.dpi;
    EXPECT_FLOAT_EQ(engine.fonts[2]->FontSize, c.heading) << c.dpi;
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], engine.fonts[0]);  // the first is ImGui's default font
    EXPECT_FLOAT_EQ(engine.uiScale, c.uiScale) << c.dpi;
    // The icon glyphs live in the heading font, at 18 pixels at 96 DPI.
    const ImFontGlyph* gear = engine.fonts[2]->FindGlyphNoFallback(kGearGlyph);
    ASSERT_NE(gear, nullptr) << c.dpi;
    EXPECT_EQ(engine.fonts[0]->FindGlyphNoFallback(kGearGlyph), nullptr);
    EXPECT_NEAR(gear->Y1 - gear->Y0, 18 * c.dpi / 96, std::max(3.0, 2 * c.dpi / 96)) << c.dpi;
  }
}

TEST(UiResources, EveryIconIsLoadedOnceAndASecondLoadChangesNothing) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  for (const int id : UiIconSet::kResourceIds) {
    const Texture* icon = engine.iconTextures.SlotFor(id)->Peek();
    ASSERT_NE(icon, nullptr) << id;
    EXPECT_GE(icon->Width(), 24) << id;  // drawn at twice the size the screens use
  }
  const Texture* before = engine.iconTextures.SlotFor(resources::kCloseIcon)->Peek();
  const int fonts = ImGui::GetIO().Fonts->Fonts.Size;
  engine.LoadUiResources();
  EXPECT_EQ(engine.iconTextures.SlotFor(resources::kCloseIcon)->Peek(), before);
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, fonts);
  EXPECT_EQ(engine.fonts.size(), 3u);
}

// The committed icons are exactly what the script writes, and what the
// program embeds; the window icon among them.
TEST(UiResources, TheIconScriptReproducesTheCommittedIcons) {
  const fs::path source = TARSEL_SOURCE_DIR;
  test::ScratchFolder folder("icons");
  const test::ChildResult run =
      test::RunChild({"/usr/bin/python3", (source / "tools" / "make_icons.py").string(), folder.path().string()});
  ASSERT_EQ(run.exitCode, 0) << "the icon script failed (needs python3-numpy)";
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(source / "resources" / "icons")) {
    const std::string name = entry.path().filename().string();
    const std::string committed = test::ReadFile(entry.path());
    EXPECT_EQ(test::ReadFile(folder / name), committed) << name;
    const auto embedded = platform::FindEmbeddedResource(std::stoi(name));
    EXPECT_EQ(std::string(embedded.begin(), embedded.end()), committed) << name;
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(UiIconSet::kResourceIds.size()) + 1);
  std::vector<unsigned char> rgba;
  unsigned width = 0, height = 0;
  const auto window = platform::FindEmbeddedResource(resources::kWindowIcon);
  ASSERT_EQ(lodepng::decode(rgba, width, height, window.data(), window.size()), 0u);
  EXPECT_EQ(width, 128u);
}

}  // namespace
}  // namespace tarsel
