/*
 * Checks EndpointsFromAnswer, which fills an EndpointTable's five URLs (browse, load, favourite,
 * icon, model update) from the top-level string values of a discovery answer, decoding escapes in
 * both keys and values. An entry stays empty when its value is nested, is not a string, or is not
 * an https URL. The whole table stays empty when the text is not one complete object.
 */
#include "online/endpoint_answer.h"

#include <gtest/gtest.h>

namespace tarsel {
namespace {

// Which endpoints a discovery answer gives: its top-level keys only, however
// the JSON is spaced or escaped.
TEST(EndpointsFromAnswer, OnlyTopLevelTextValuesOfTheKeysCount) {
  // Tables compare field by field, so setting only the icon means the other four entries must stay
  // empty.
  const EndpointTable icon{"", "", "", "https://a.test/icon", ""};
  const EndpointTable none{};
  struct Case {
    const char* what;
    std::string text;
    EndpointTable table;
  };
  // A nested key placed before the top-level one still yields the top-level URL, while trailing
  // text or a cut-off object empties the whole table.
  const Case cases[] = {
      {"compact", R"({"luticon":"https://a.test/icon"})", icon},
      {"blanks around the colon", R"({"luticon" :  "https://a.test/icon"})", icon},
      {"tab and line end after the colon", "{\"luticon\":\t\n\"https://a.test/icon\"\n}", icon},
      {"escaped key", R"({"\u006cuticon":"https://a.test/icon"})", icon},
      {"escaped slashes", R"({"luticon":"https:\/\/a.test\/icon"})", icon},
      {"every key",
       R"({"lutbrowse":"https://a.test/b","lutload":"https://a.test/l","lutfavorite":"https://a.test/f",)"
       R"("luticon":"https://a.test/i","modelupdate":"https://a.test/m"})",
       {"https://a.test/b", "https://a.test/l", "https://a.test/f", "https://a.test/i", "https://a.test/m"}},
      {"a nested key names nothing", R"({"outer":{"luticon":"https://nested.test/icon"}})", none},
      {"a nested key before the top-level one",
       R"({"outer":{"luticon":"https://nested.test/icon"},"luticon":"https://a.test/icon"})", icon},
      {"a key inside a text value", R"({"note":"\"luticon\":\"https://a.test/icon\""})", none},
      {"a value that is no text", R"({"luticon":{"url":"https://a.test/icon"}})", none},
      {"a value that is no https URL", R"({"luticon":"http://a.test/icon"})", none},
      {"an object inside an array", R"([{"luticon":"https://a.test/icon"}])", none},
      {"cut short", R"({"luticon":"https://a.test/icon")", none},
      {"something after the object", R"({"luticon":"https://a.test/icon"} x)", none},
      {"empty", "", none},
  };
  for (const Case& c : cases) EXPECT_EQ(EndpointsFromAnswer(c.text), c.table) << c.what;
}

}  // namespace
}  // namespace tarsel
