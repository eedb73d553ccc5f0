#include "platform/display_dpi.h"

#include <gtest/gtest.h>

namespace tarsel::platform {
namespace {

TEST(DisplayDpi, XftDpiFromTheResourceText) {
  EXPECT_EQ(FindXftDpi("Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n"), 144.0);
  EXPECT_EQ(FindXftDpi("Xft.dpi: 120.5"), 120.5);
  EXPECT_EQ(FindXftDpi("Xcursor.size:\t24\n"), std::nullopt);
  EXPECT_EQ(FindXftDpi("Xft.dpi:\tlarge\n"), std::nullopt);
  EXPECT_EQ(FindXftDpi("Xft.dpi:\t0\n"), std::nullopt);
  EXPECT_EQ(FindXftDpi("Xft.dpi:\t100000\n"), std::nullopt);
  EXPECT_EQ(FindXftDpi("XXft.dpi:\t144\n"), std::nullopt);
  // Read as every X client reads it.
  EXPECT_EQ(FindXftDpi("! Xft.dpi:\t200\nXft.hinting:\t1\n"), std::nullopt);  // a comment
  EXPECT_EQ(FindXftDpi("Xft*dpi:\t120\n"), 120.0);                             // a loose binding
  EXPECT_EQ(FindXftDpi("Xft.dpi:\t1\\\n44\n"), 144.0);                        // a continued line
  EXPECT_EQ(FindXftDpi("Xft.dpi:\t144 \r\n"), 144.0);
}

TEST(DisplayDpi, XftDpiThenGdkScaleThenStandard) {
  struct Case {
    std::optional<std::string> resources, gdkScale;
    double expected;
  };
  const Case cases[] = {
      {"Xft.dpi:\t144\n", "3", 144.0},  // Xft.dpi wins
      {"Xft.dpi:\tbad\n", "2", 192.0},  // unusable Xft.dpi: GDK_SCALE
      {std::nullopt, "2", 192.0},
      {"", "1", 96.0},
      {std::nullopt, "0", 96.0},        // not a scale
      {std::nullopt, "1.5", 96.0},      // GDK_SCALE is a whole factor
      {std::nullopt, "two", 96.0},
      {std::nullopt, std::nullopt, 96.0},
      {"Xft.dpi:\t72\n", std::nullopt, 72.0},  // below 96: the UI scale stays 1, the fonts shrink
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseDesktopDpi(c.resources, c.gdkScale), c.expected)
        << c.resources.value_or("(none)") << " / " << c.gdkScale.value_or("(none)");
  }
}

}  // namespace
}  // namespace tarsel::platform
