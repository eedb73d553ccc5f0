/*
 * Tests the settings text functions: ParseSettingsText accepts only a JSON object whose values are
 * all strings, FormatSettingsText writes values indented or compact within a byte limit, and
 * SettingsKeyFolder turns a backslash-separated key into a relative folder or refuses it. Format
 * and parse are checked as a round trip, so whatever formatting writes must parse back to the same
 * values.
 */
#include "platform/settings_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarsel::platform {
namespace {

TEST(SettingsFormat, OnlyAnObjectOfTextValuesIsASettingsText) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Numbers, null, booleans, nested objects, arrays and bare strings are all refused, so a parsed
  // text is always a flat map of strings; surrounding whitespace is allowed.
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
  // This text is balanced and complete, 100000 opens matched by 100000 closes, so it is refused
  // for its depth alone, not for being cut short.
  EXPECT_FALSE(ParseSettingsText(nestedObjects + "\"1\"" + std::string(100000, '}')));
}

// npos is the largest std::size_t, so any text fits and the indented form is always chosen.
constexpr std::size_t kNoLimit = std::string::npos;

TEST(SettingsFormat, FormattedTextParsesBackToTheSameValuesInBothForms) {
  const SettingsValues values{{"WIN_MAX", "1"},
                              {"path", "C:\\Users\\\"quoted\"\n\ttab"},
                              {"unicode", "Grüße 😀"},
                              {"empty", ""},
                              {"zero", std::string("a\0b", 3)}};
  const auto indented = FormatSettingsText(values, kNoLimit);
  ASSERT_TRUE(indented);
  // One byte less than the indented text takes leaves only the compact form.
  const auto compact = FormatSettingsText(values, indented->size() - 1);
  ASSERT_TRUE(compact);
  EXPECT_LT(compact->size(), indented->size());
  // Both forms must restore the embedded NUL in "zero" and the escaped quotes, backslashes and
  // control characters exactly.
  for (const std::string& text : {*indented, *compact}) {
    const auto parsed = ParseSettingsText(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, values);
  }
}

// Indented while it fits, compact when only that fits, nothing when neither
// does: the limit is a size the text may reach, not one it must stay under.
// Escapes and replaced bytes count as written.
TEST(SettingsFormat, TheFormIsChosenByTheSizeLimit) {
  const SettingsValues plain{{"a", "1"}, {"b", "2"}};
  const std::string indented = "{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}\n";
  const std::string compact = "{\"a\":\"1\",\"b\":\"2\"}\n";
  const SettingsValues none;
  const SettingsValues escaped{{"a", "\n\xff"}};
  // The newline is written as two escaped bytes and the invalid byte becomes the three-byte
  // replacement character, so the limit counts these written bytes.
  const std::string escapedCompact = "{\"a\":\"\\n\xEF\xBF\xBD\"}\n";
  struct Case {
    const SettingsValues& values;
    std::size_t maxBytes;
    std::optional<std::string> text;
  };
  // For plain, the indented text is 27 bytes and the compact one 18, so a limit of 26 gives the
  // compact form and a limit of 17 gives nothing; for none, "{}\n" needs 3.
  const Case cases[] = {
      {plain, kNoLimit, indented},
      {plain, indented.size(), indented},
      {plain, indented.size() - 1, compact},
      {plain, compact.size(), compact},
      {plain, compact.size() - 1, std::nullopt},
      {plain, 0, std::nullopt},
      {none, 3, "{}\n"},
      {none, 2, std::nullopt},
      {escaped, escapedCompact.size(), escapedCompact},
      {escaped, escapedCompact.size() - 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSettingsText(c.values, c.maxBytes), c.text) << c.values.size() << " values in " << c.maxBytes;
  }
}

TEST(SettingsFormat, InvalidUtf8IsReplacedWhenFormatted) {
  const auto text = FormatSettingsText({{"x", "a\xff" "b"}}, kNoLimit);
  ASSERT_TRUE(text);
  const auto parsed = ParseSettingsText(*text);
  ASSERT_TRUE(parsed);
  // EF BF BD is U+FFFD in UTF-8, the standard replacement character.
  EXPECT_EQ(parsed->at("x"), "a\xEF\xBF\xBD" "b");
}

TEST(SettingsFormat, KeyFolderStaysInsideTheSettingsFolder) {
  struct Case {
    const char* key;
    const char* folder;  // nullptr: refused
  };
  // Backslashes become slashes; empty keys, "." or ".." parts, leading or trailing separators and
  // forward slashes are refused.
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
  // A key with an embedded NUL is refused.
  EXPECT_FALSE(SettingsKeyFolder(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace tarsel::platform
