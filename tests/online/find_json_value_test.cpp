#include "online/find_json_value.h"

#include <gtest/gtest.h>

namespace tarsel {
namespace {

TEST(FindJsonValue, ReadsValuesAsTheServicesExpect) {
  struct Case {
    const char* text;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"luticon":"https:\/\/cdn.example\/icon.php"})", "luticon", "https://cdn.example/icon.php"},
      {R"({"luticon": "a b"})", "luticon", "a b"},                // one blank skipped
      {R"({"luticon":  "a"})", "luticon", R"( "a")"},             // a second one makes a bare value
      {R"({"modelupdate":123})", "modelupdate", "123"},           // bare, up to "}"
      {R"({"modelupdate":12}, "x":3})", "modelupdate", "12}"},    // a later "," beats a nearer "}"
      {R"({"modelupdate":12 )", "modelupdate", "12 "},            // to the end, untrimmed
      {R"({"a":"x\"y"})", "a", "x\\"},                            // a backslash does not escape
      {R"({"a":"x\\/y"})", "a", "x\\/y"},                          // "\/" scanned left to right
      {R"({"a":"\/\/"})", "a", "//"},
      {R"({"outer":{"a":"inner"},"a":"later"})", "a", "inner"},   // the first occurrence anywhere
      {R"({"xa":"no","a":"yes"})", "a", "yes"},                   // the quotes are part of the pattern
      {R"({"a":"unclosed)", "a", "<default>"},
      {R"({"a":")", "a", "<default>"},                             // opening quote is the last character
      {R"({"a" : "spaced"})", "a", "<default>"},                   // no colon right after the name
      {"", "a", "<default>"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindJsonValue(c.text, c.name, "<default>"), c.expected) << c.text;
}

}  // namespace
}  // namespace tarsel
