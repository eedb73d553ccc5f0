/*
 * Tests the small text helpers. Trim removes blanks and line ends from both ends.
 * ReadLeadingInteger reads, after leading white space, an optional sign and base-10 digits the way
 * strtoll does. It reports whether a number was found and whether it fit. LeadingIntegerWithin
 * returns a value only when one was found, fit in 64 bits and lies inside the given range.
 */
#include "platform/plain_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

namespace tarsel::platform {
namespace {

TEST(PlainText, TrimTakesBlanksAndLineEndsFromBothEnds) {
  EXPECT_EQ(Trim(" \tModel memory 42\r\n"), "Model memory 42");
  EXPECT_EQ(Trim(" \r\t\n"), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("a"), "a");
  EXPECT_EQ(Trim("a \t b"), "a \t b");  // blanks inside stay
}

TEST(PlainText, LeadingIntegerIsReadTheWayStrtollReadsIt) {
  struct Case {
    std::string text;
    bool found, fits;
    long long value;
  };
  // found means digits were read, and fits means they fit a long long. On overflow, value is
  // clamped to LLONG_MAX or LLONG_MIN as strtoll does. A zero byte ends the text even inside the
  // string's length.
  const Case cases[] = {
      {"42", true, true, 42},
      {"12abc", true, true, 12},
      {"37.5", true, true, 37},
      {" \t\n\v\f\r-7", true, true, -7},  // every kind of white space, then a sign
      {"+8", true, true, 8},
      {"0x10", true, true, 0},  // base 10 only
      {std::string("5\0" "9", 3), true, true, 5},
      {"", false, true, 0},
      {"   ", false, true, 0},
      {"abc", false, true, 0},
      {"+-5", false, true, 0},
      {"- 5", false, true, 0},
      {std::string("\0" "5", 2), false, true, 0},  // the text ends at its zero
      {"9223372036854775807", true, true, LLONG_MAX},
      {"-9223372036854775808", true, true, LLONG_MIN},
      {"9223372036854775808", true, false, LLONG_MAX},  // beyond: the nearest end
      {"-99999999999999999999", true, false, LLONG_MIN},
  };
  for (const Case& c : cases) {
    const LeadingInteger number = ReadLeadingInteger(c.text);
    EXPECT_EQ(number.found, c.found) << '"' << c.text << '"';
    EXPECT_EQ(number.fits, c.fits) << '"' << c.text << '"';
    EXPECT_EQ(number.value, c.value) << '"' << c.text << '"';
  }
  // errno is set beforehand to a value the reader has no cause to produce, so the check shows that
  // the overflow case leaves errno as it was.
  errno = EINTR;  // a number beyond 64 bits is no error of the caller's
  ReadLeadingInteger("99999999999999999999");
  EXPECT_EQ(errno, EINTR);
}

TEST(PlainText, LeadingIntegerWithinARangeOnlyWhenThereIsOneInIt) {
  struct Case {
    std::string text;
    std::optional<long long> expected;
  };
  // The bounds are inclusive. A number just outside either end gives nullopt, not the nearest
  // bound.
  const Case cases[] = {
      {"2147483647", INT_MAX},     {"-2147483648", INT_MIN},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
      {"12abc", 12},               {"abc", std::nullopt},
      {"", std::nullopt},          {"99999999999999999999", std::nullopt},  // beyond 64 bits: not the range's end
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingIntegerWithin(c.text, INT_MIN, INT_MAX), c.expected) << c.text;
  // Even with the full long long range as bounds, an overflowing number is refused rather than
  // clamped to LLONG_MAX.
  EXPECT_EQ(LeadingIntegerWithin("99999999999999999999", LLONG_MIN, LLONG_MAX), std::nullopt);
}

}  // namespace
}  // namespace tarsel::platform
