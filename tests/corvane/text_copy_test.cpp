/*
 * Checks CopyText, which fits a UTF-8 string and a NUL into a buffer, dropping any character whose
 * bytes do not all fit.
 */
#include "text_copy.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane {
namespace {

TEST(CopyText, CutsAtWholeCharactersAndAlwaysEndsInNul) {
  // With capacity 3, h takes one byte and é two, leaving no room for the NUL, so é is dropped.
  const struct {
    const char* text;
    std::size_t capacity;
    const char* expected;
  } cases[] = {
      {"hello", 10, "hello"},  {"hello", 6, "hello"},      {"hello", 5, "hell"},
      {"hello", 1, ""},        {"h\xC3\xA9llo", 3, "h"},   {"h\xC3\xA9llo", 4, "h\xC3\xA9"},
      {"\xE2\x82\xAC!", 3, ""}, {"\xE2\x82\xAC!", 4, "\xE2\x82\xAC"},
  };
  for (const auto& test : cases) {
    char buffer[16];
    // Pre-filled with X so that a missing terminator would show.
    std::memset(buffer, 'X', sizeof buffer);
    CopyText(test.text, buffer, test.capacity);
    EXPECT_STREQ(buffer, test.expected) << test.text << " in " << test.capacity;
  }
  // Capacity 0 must write nothing, and a null buffer must be tolerated.
  char untouched = 'X';
  CopyText("hello", &untouched, 0);
  EXPECT_EQ(untouched, 'X');
  CopyText("hello", nullptr, 10);
}

}  // namespace
}  // namespace corvane
