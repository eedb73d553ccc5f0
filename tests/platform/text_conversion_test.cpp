/*
 * Checks the UTF-8 and wide-text conversions against tables of valid characters, text cut at a
 * zero byte and malformed sequences that each turn into U+FFFD. SanitizeUtf8 is compared with
 * WideToUtf8 of the expected wide text, so both paths must agree case by case. Utf8ToWideInto's
 * null handling and terminator, and Utf8Prefix's cut points, are checked separately.
 */
#include "platform/text_conversion.h"

#include <gtest/gtest.h>

namespace tarsel {
namespace {

// U+FFFD, the character each rejected byte or cut-short sequence becomes in the expected results.
constexpr wchar_t kReplacement = 0xFFFD;

struct Utf8ToWideCase {
  std::string utf8;
  std::wstring wide;
};
// Shared by two tests. The 4-byte rows expect a single wchar_t, so the tables assume a wchar_t
// wide enough for code points above U+FFFF. An invalid sequence yields one replacement per byte
// (overlong "\xC0\xAF" gives 2), while a valid start that is cut short yields one replacement for
// the whole part ("\xE2\x82" gives 1).
const Utf8ToWideCase kUtf8ToWideCases[] = {
    {"", L""},
    {"abc", L"abc"},
    {"Grüße", L"Gr\u00FC\u00DFe"},
    {"\xE2\x82\xAC", L"\u20AC"},
    {"\xF0\x9F\x98\x80!", std::wstring{wchar_t(0x1F600), L'!'}},   // 4-byte character, one wchar_t
    {"\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0x10FFFF)}},
    {std::string("a\0b", 3), L"a"},                                 // stops at the first zero byte
    {std::string("\0b", 2), L""},
    {"\xFF", std::wstring{kReplacement}},
    {"a\x80" "b", std::wstring{L'a', kReplacement, L'b'}},          // stray continuation byte
    {"\xC0\xAF", std::wstring(2, kReplacement)},                    // overlong '/'
    {"\xE0\x80\xAF", std::wstring(3, kReplacement)},                // overlong, 3 bytes
    {"\xED\xA0\x80", std::wstring(3, kReplacement)},                // encoded surrogate
    {"\xF4\x90\x80\x80", std::wstring(4, kReplacement)},            // above U+10FFFF
    {"\xE2\x82", std::wstring{kReplacement}},                       // cut short at the end
    {"\xE2\x82" "A", std::wstring{kReplacement, L'A'}},             // cut short, next character kept
    {"\xF0\x9F\x98" "\xE2\x82\xAC", std::wstring{kReplacement, L'\u20AC'}},
};

TEST(TextConversion, Utf8ToWideTable) {
  for (const auto& c : kUtf8ToWideCases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << testing::PrintToString(c.utf8);
}

// Cleaning a text in place gives what the trip through wide text gave.
TEST(TextConversion, SanitizeUtf8IsTheTripThroughWideText) {
  // WideToUtf8 writes each U+FFFD as the three bytes EF BF BD, so SanitizeUtf8 must emit those
  // bytes per rejected sequence and must also stop at the first zero byte.
  for (const auto& c : kUtf8ToWideCases)
    EXPECT_EQ(SanitizeUtf8(c.utf8), WideToUtf8(c.wide)) << testing::PrintToString(c.utf8);
  const std::string valid = "Portrait \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80";
  EXPECT_EQ(SanitizeUtf8(valid), valid);
}

TEST(TextConversion, WideToUtf8Table) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  // Any wide value that is not a Unicode scalar value (a surrogate, one above 0x10FFFF, or -1)
  // must become EF BF BD, and the text after it must be kept.
  const Case cases[] = {
      {L"", ""},
      {L"abc", "abc"},
      {L"\u00FC", "\xC3\xBC"},
      {L"\u20AC", "\xE2\x82\xAC"},
      {std::wstring{wchar_t(0x1F600)}, "\xF0\x9F\x98\x80"},
      {std::wstring(L"a\0b", 3), "a"},
      {std::wstring{wchar_t(0xD800)}, "\xEF\xBF\xBD"},                 // lone surrogate
      {std::wstring{wchar_t(0x110000)}, "\xEF\xBF\xBD"},               // beyond Unicode
      {std::wstring{wchar_t(-1), L'x'}, "\xEF\xBF\xBD" "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << testing::PrintToString(c.utf8);
}

TEST(TextConversion, ValidTextSurvivesTheRoundTrip) {
  const std::string text = "Portrait \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC";
  EXPECT_EQ(WideToUtf8(Utf8ToWide(text)), text);
}

// On a null pointer the result is false and `out` is left as it was. Otherwise `out` holds the
// text followed by an explicit L'\0' inside its size, so "ab€" gives 4 wide characters and ""
// gives 1.
TEST(TextConversion, Utf8ToWideIntoHoldsTheTextAndItsTerminator) {
  std::wstring out = L"untouched";
  EXPECT_FALSE(Utf8ToWideInto(nullptr, out));
  EXPECT_EQ(out, L"untouched");

  EXPECT_TRUE(Utf8ToWideInto("ab\xE2\x82\xAC", out));
  EXPECT_EQ(out, std::wstring(L"ab\u20AC\0", 4));
  EXPECT_TRUE(Utf8ToWideInto("", out));
  EXPECT_EQ(out, std::wstring(1, L'\0'));
}

TEST(TextConversion, MakeFilledWideString) {
  EXPECT_EQ(MakeFilledWideString(3, L'x'), L"xxx");
  EXPECT_EQ(MakeFilledWideString(0, L'x'), L"");
}

// The text's bytes are 'a' at 0, é at 1 to 2, € at 3 to 5 and the emoji at 6 to 9, 10 in all. A
// limit of 2 falls inside é and gives "a"; a limit of 9 falls inside the emoji and gives "aé€".
TEST(TextConversion, Utf8PrefixNeverEndsInsideACharacter) {
  const std::string text = "a\u00e9\u20ac\U0001F600";  // 1, 2, 3 and 4 bytes
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, ""}, {1, "a"}, {2, "a"}, {3, "a\u00e9"}, {5, "a\u00e9"}, {6, "a\u00e9\u20ac"},
      {9, "a\u00e9\u20ac"}, {10, text}, {100, text},
  };
  for (const auto& [maxBytes, prefix] : cases) EXPECT_EQ(Utf8Prefix(text, maxBytes), prefix) << maxBytes;
}

}  // namespace
}  // namespace tarsel
