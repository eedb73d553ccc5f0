#include "platform/settings_format.h"

#include <gtest/gtest.h>

namespace tarsel::platform {
namespace {

TEST(SettingsFormat, OnlyAnObjectOfTextValuesIsASettingsText) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {R"({"WIN_MAX": "1", "gpuIndex": "0"})", true},
      {"{}", true},
      {" \n{ \"x\" : \"\" }\n", true},
      {"", false},
      {"not json", false},
      {"[\"1\"]", false},
      {"\"text\"", false},
      {R"({"x": 1})", false},
      {R"({"x": null})", false},
      {R"({"x": true})", false},
      {R"({"x": {"y": "1"}})", false},
      {R"({"x": "1")", false},             // cut short
      {R"({"x": "1"} trailing)", false},
      {"{\"x\": \"\xff\"}", false},        // invalid UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSettingsText(c.text).has_value(), c.valid) << c.text;

  // A megabyte of nesting, open or closed, is no settings text either.
  std::string nestedObjects;
  for (int i = 0; i < 100000; ++i) nestedObjects += "{\"x\":";
  EXPECT_FALSE(ParseSettingsText(std::string(1 << 20, '[')));
  EXPECT_FALSE(ParseSettingsText(nestedObjects));
  EXPECT_FALSE(ParseSettingsText(nestedObjects + "\"1\"" + std::string(100000, '}')));
}

TEST(SettingsFormat, FormattedTextParsesBackToTheSameValues) {
  const SettingsValues values{{"WIN_MAX", "1"},
                              {"path", "C:\\Users\\\"quoted\"\n\ttab"},
                              {"unicode", "Grüße 😀"},
                              {"empty", ""},
                              {"zero", std::string("a\0b", 3)}};
  const auto parsed = ParseSettingsText(FormatSettingsText(values));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, values);
}

TEST(SettingsFormat, InvalidUtf8IsReplacedWhenFormatted) {
  const auto parsed = ParseSettingsText(FormatSettingsText({{"x", "a\xff" "b"}}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->at("x"), "a\xEF\xBF\xBD" "b");
}

TEST(SettingsFormat, KeyFolderStaysInsideTheSettingsFolder) {
  struct Case {
    const char* key;
    const char* folder;  // nullptr: refused
  };
  const Case cases[] = {
      {"Lumevo Tarsel", "Lumevo Tarsel"},
      {"CorVane", "CorVane"},
      {"Maker\\Product", "Maker/Product"},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"a\\..\\b", nullptr},
      {"a\\", nullptr},
      {"\\a", nullptr},
      {"a/b", nullptr},
      {"/etc", nullptr},
  };
  for (const Case& c : cases) {
    const auto folder = SettingsKeyFolder(c.key);
    if (c.folder) {
      ASSERT_TRUE(folder) << c.key;
      EXPECT_EQ(*folder, c.folder);
    } else {
      EXPECT_FALSE(folder) << c.key;
    }
  }
  EXPECT_FALSE(SettingsKeyFolder(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace tarsel::platform
