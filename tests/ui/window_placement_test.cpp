/*
 * Tests the window-placement helpers: parsing of the stored maximized flag and portrait-scale
 * text, the limits on positions and sizes, moving a window that lies off every monitor back onto
 * one, and the round trip through the settings store. The StoredPlacement fixture points
 * XDG_CONFIG_HOME at a scratch folder so that each of its tests reads and writes its own settings.
 * Its Stored and Store helpers reach the stored values directly, to set up what
 * ReadWindowPlacement and ReadPortraitScaleOverride find and to check what they and the write
 * functions leave behind.
 */
#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include "engine/photo_engine.h"
#include "platform/settings_store.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

TEST(WindowPlacement, OnlyTheExactTextOneMeansMaximized) {
  EXPECT_TRUE(ParseMaximized("1"));
  // Only the exact text "1" means maximized; padding, a longer number, "true" and the empty text
  // all do not.
  for (const char* text : {"", "0", "1 ", " 1", "true", "11"}) EXPECT_FALSE(ParseMaximized(text)) << text;
}

TEST(WindowPlacement, ResolutionTexts) {
  struct Case {
    const char* text;
    bool automaticOffered;
    std::optional<int> expected;
  };
  // As the cases show, "7" gives 3 and "-2" gives 0, and empty text gives -1. Leading digits are
  // read ("1abc" gives 1) and leading spaces skipped. Text with no number, or one too large for an
  // int, gives no value. Without the automatic choice, "0" gives 3, which is also that case's
  // default text.
  const Case cases[] = {
      {"", true, -1},          {"0", true, 0},          {"2", true, 2},
      {"7", true, 3},          {"-2", true, 0},         {"1abc", true, 1},
      {"  3", true, 3},        {"abc", true, {}},       {"99999999999", true, {}},
      {"0", false, 3},         {"", false, -1},         {"1", false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseResolution(c.text, c.automaticOffered), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(DefaultResolutionText(true), "0");
  EXPECT_EQ(DefaultResolutionText(false), "3");
}

TEST(WindowPlacement, UsablePositionsAndSizes) {
  EXPECT_TRUE(IsUsableWindowPosition(-100));
  // Positions up to kMaximumWindowCoordinate on either side pass; one beyond fails.
  EXPECT_TRUE(IsUsableWindowPosition(kMaximumWindowCoordinate));
  EXPECT_FALSE(IsUsableWindowPosition(kMaximumWindowCoordinate + 1));
  EXPECT_FALSE(IsUsableWindowPosition(-kMaximumWindowCoordinate - 1));
  // A size must be positive and at most kMaximumWindowSize.
  EXPECT_TRUE(IsUsableWindowSize(1));
  EXPECT_FALSE(IsUsableWindowSize(0));
  EXPECT_FALSE(IsUsableWindowSize(-720));
  EXPECT_FALSE(IsUsableWindowSize(kMaximumWindowSize + 1));
}

TEST(WindowPlacement, KeepOnScreen) {
  // The first monitor spans x 0 to 1920; the second spans 1920 to 3200 and is 1024 high.
  const std::vector<ScreenRect> twoMonitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    ScreenRect window;
    std::optional<ScreenPoint> expected;
  };
  // No value means the window stays. Otherwise it is centred on the nearer monitor: (1920 + (1280
  // − 900) / 2, (1024 − 720) / 2) gives (2110, 152). A 5000 × 4000 window cannot fit, so its
  // corner goes to the second monitor's centre, (2560, 512).
  const Case cases[] = {
      {{100, 100, 900, 720}, {}},                     // on the first monitor
      {{1800, 500, 900, 720}, {}},                    // across both
      {{-899, -719, 900, 720}, {}},                   // one pixel still on screen
      {{5000, 100, 900, 720}, ScreenPoint{2110, 152}},  // right of both: centred on the nearer
      {{-3000, 200, 900, 720}, ScreenPoint{510, 180}},  // left of both
      {{-900, -720, 900, 720}, ScreenPoint{510, 180}},  // touching a corner is not on screen
      {{5000, 0, 5000, 4000}, ScreenPoint{2560, 512}},  // too large to centre: corner at the centre
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepOnScreen(c.window, twoMonitors), c.expected) << c.window.x << "," << c.window.y;
  }
  // With no monitors known, nothing is moved.
  EXPECT_EQ(KeepOnScreen({5000, 0, 10, 10}, {}), std::nullopt);
}

class StoredPlacement : public ::testing::Test {
 protected:
  // The settings store then reads and writes under the scratch folder, so no test sees another's
  // values.
  StoredPlacement() { environment_.Set("XDG_CONFIG_HOME", config_.path().string()); }
  static std::optional<std::string> Stored(const std::string& name) {
    return platform::ReadSettingsValue("Lumevo Tarsel", name);
  }
  static void Store(const std::string& name, const std::string& text) {
    ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", name, text));
  }
  test::ScratchFolder config_{"config"};
  test::ScopedEnvironment environment_;
  // The same folder as the helpers use, in the wide form the placement functions take.
  const std::wstring folder_ = L"Lumevo Tarsel";
};

// The defaults are 100, 100 and 900 × 720, not maximized. They are written back, and the maximized
// flag is stored as empty text.
TEST_F(StoredPlacement, NothingStoredGivesTheDefaultsAndStoresThem) {
  WindowSettings settings;
  ReadWindowPlacement(folder_, settings);
  EXPECT_FALSE(settings.maximized);
  EXPECT_EQ(settings.x, 100);
  EXPECT_EQ(settings.y, 100);
  EXPECT_EQ(settings.width, 900);
  EXPECT_EQ(settings.savedHeight, 720);
  EXPECT_EQ(settings.clientWidth, 900);
  EXPECT_EQ(Stored("width"), "900");
  EXPECT_EQ(Stored("x"), "100");
  EXPECT_EQ(Stored("WIN_MAX"), "");
}

// Each unusable value gets its own default and is rewritten; the usable y of 250 is kept as it is.
TEST_F(StoredPlacement, UnusableValuesFallBackToTheirDefaultsAndAreRepaired) {
  Store("WIN_MAX", "true");
  Store("width", "abc");
  Store("height", "-720");
  Store("x", "536805376");  // would be a window-manager placement code, not a position
  Store("y", "250");
  WindowSettings settings;
  ReadWindowPlacement(folder_, settings);
  EXPECT_FALSE(settings.maximized);
  EXPECT_EQ(settings.width, 900);
  EXPECT_EQ(settings.height, 720);
  EXPECT_EQ(settings.x, 100);
  EXPECT_EQ(settings.y, 250);
  EXPECT_EQ(Stored("width"), "900");
  EXPECT_EQ(Stored("height"), "720");
  EXPECT_EQ(Stored("x"), "100");
}

// A maximized window stores the size it had before maximizing, not the 1920 × 1080 on screen. Its
// position is stored as it is, negative x included.
TEST_F(StoredPlacement, MaximizedRunKeepsTheSizeFromBeforeMaximizing) {
  WindowSettings settings;
  settings.maximized = true;
  settings.x = -4;
  settings.y = 0;
  settings.width = 1920;
  settings.height = 1080;
  settings.savedWidth = 1300;
  settings.savedHeight = 800;
  WriteWindowPlacement(folder_, settings);
  EXPECT_EQ(Stored("WIN_MAX"), "1");
  EXPECT_EQ(Stored("width"), "1300");
  EXPECT_EQ(Stored("height"), "800");
  EXPECT_EQ(Stored("x"), "-4");

  WindowSettings restored;
  ReadWindowPlacement(folder_, restored);
  EXPECT_TRUE(restored.maximized);
  EXPECT_EQ(restored.width, 1300);
  EXPECT_EQ(restored.x, -4);
}

// With nothing stored, the scale is 0 and "0" is stored. Empty text reads as -1, and text with no
// number is repaired to "0". Without the automatic choice, a stored "0" reads as 3.
TEST_F(StoredPlacement, PortraitScaleChoice) {
  EXPECT_EQ(ReadPortraitScaleOverride(folder_, true), 0);
  EXPECT_EQ(Stored("resolution"), "0");
  Store("resolution", "");
  EXPECT_EQ(ReadPortraitScaleOverride(folder_, true), -1);
  Store("resolution", "not a number");
  EXPECT_EQ(ReadPortraitScaleOverride(folder_, true), 0);
  EXPECT_EQ(Stored("resolution"), "0");
  Store("resolution", "0");
  EXPECT_EQ(ReadPortraitScaleOverride(folder_, false), 3);
  WritePortraitScaleOverride(folder_, -1);
  EXPECT_EQ(Stored("resolution"), "-1");
}

}  // namespace
}  // namespace tarsel
