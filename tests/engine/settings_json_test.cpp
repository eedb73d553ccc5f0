// The descriptor and settings texts of a host: their exact texts and key
// order, and a settings text's values checked by kind and range before they
// reach the engine through its setters.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/photo_creator.h"
#include "engine/settings_json.h"

namespace tarsel {
namespace {

// Both descriptors are compact and list their keys alphabetically. The tool has fixed values,
// while a plain engine defaults to the "normal" blending mode and an empty layer channel list.
TEST(HostTexts, DescriptorsListTheirKeysInOrderWithoutBlanks) {
  PhotoCreator tool(true);
  EXPECT_EQ(tool.GetDescriptorJson(),
            R"({"installationIdPrefix":"PKVX-","layerBlendingMode":"darken",)"
            R"("layerOutputChannels":["layerRgb","layerAlpha"],"name":"Lumevo Tarsel",)"
            R"("registryFolder":"Lumevo Tarsel","renderOutputChannels":["image"]})");

  PhotoEngine engine;
  engine.productDescriptor.name = "Pr\u00fcfung \"1\"";
  // The wide registry folder name appears in the text as UTF-8, the same as the narrow name.
  engine.productDescriptor.registryFolder = L"Ordner \u00dc";
  engine.productDescriptor.installationIdPrefix = "AB-";
  // Characters beyond ASCII stay UTF-8; quotes are escaped.
  EXPECT_EQ(engine.GetDescriptorJson(),
            "{\"installationIdPrefix\":\"AB-\",\"layerBlendingMode\":\"normal\",\"layerOutputChannels\":[],"
            "\"name\":\"Pr\u00fcfung \\\"1\\\"\",\"registryFolder\":\"Ordner \u00dc\",\"renderOutputChannels\":[\"image\"]}");
}

TEST(HostTexts, SettingsTextOfTheTool) {
  PhotoCreator tool(true);
  // Alpha1 is the effect strength, Layer the layer mask and Scale the portrait scale override. An
  // empty render channel list is written as null.
  EXPECT_EQ(tool.GetSettingsJson(), R"({"Alpha1":0.5,"Layer":false,"Scale":0,"renderOutputChannels":null})");
  tool.SetEffectStrength(0.3f);
  // 0 means the text was accepted. Alpha1, absent here, keeps the 0.3 set before.
  ASSERT_EQ(tool.SetSettingsJson(R"({"renderOutputChannels":["image","mask"],"Layer":true})"), 0);
  // The float widened as it is, not rounded to its decimal text.
  EXPECT_EQ(tool.GetSettingsJson(),
            R"({"Alpha1":0.30000001192092896,"Layer":true,"Scale":0,"renderOutputChannels":["image","mask"]})");
  // A text without the key empties the channels again.
  ASSERT_EQ(tool.SetSettingsJson("{}"), 0);
  // 0.3f is printed as the exact double it widens to, 0.30000001192092896.
  EXPECT_EQ(tool.GetSettingsJson(), R"({"Alpha1":0.30000001192092896,"Layer":true,"Scale":0,"renderOutputChannels":null})");
}

// Values of the wrong kind or out of range are skipped, yet the call still returns 0. -1 comes
// only from text that is not JSON (unquoted keys, comments, empty text) or from a non-text render
// channel, and then Alpha1 in the same text is not applied. Alpha1 is clamped to 0..1 and takes
// booleans as 0 or 1. Scale drops fractions, takes true as 1 and keeps only 0 to 3. Layer takes
// only booleans.
TEST(HostTexts, ValuesOfTheToolsParametersWithinTheSettersLimits) {
  struct Case {
    const char* text;
    int result;
    float strength;  // starts at 0.5
    bool layer;      // starts false
    int scale;       // starts 0
  };
  const Case cases[] = {
      {R"({"Alpha1":0.25})", 0, 0.25f, false, 0},
      {R"({"Alpha1":true})", 0, 1.0f, false, 0},
      {R"({"Alpha1":"x"})", 0, 0.5f, false, 0},
      {R"({"Alpha1":null})", 0, 0.5f, false, 0},
      {R"({"Alpha1":-5})", 0, 0.0f, false, 0},
      {R"({"Alpha1":250})", 0, 1.0f, false, 0},
      {R"({"Alpha1":1e300})", 0, 1.0f, false, 0},  // beyond any float: clamped before narrowing
      {R"({"Layer":true})", 0, 0.5f, true, 0},
      {R"({"Layer":1})", 0, 0.5f, false, 0},  // an integer is no boolean
      {R"({"Scale":2.9})", 0, 0.5f, false, 2},
      {R"({"Scale":3})", 0, 0.5f, false, 3},
      {R"({"Scale":true})", 0, 0.5f, false, 1},
      {R"({"Scale":7})", 0, 0.5f, false, 0},    // no such portrait scale
      {R"({"Scale":-1})", 0, 0.5f, false, 0},
      {R"({"Scale":-2.9})", 0, 0.5f, false, 0},
      {R"({"Scale":4294967298})", 0, 0.5f, false, 0},  // beyond int: a type error, not 2
      {R"({"Scale":18446744073709551615})", 0, 0.5f, false, 0},
      {R"({"Scale":1e20})", 0, 0.5f, false, 0},
      {R"({"Scale":"2"})", 0, 0.5f, false, 0},
      {R"({"Alpha1":0.75,"Layer":"yes","Scale":1})", 0, 0.75f, false, 1},  // a bad value skips only itself
      {R"([{"Alpha1":1}])", 0, 0.5f, false, 0},
      {R"({"Alpha1":1,"renderOutputChannels":["image",5]})", -1, 0.5f, false, 0},
      {R"({Alpha1: 1})", -1, 0.5f, false, 0},
      {"{\"Alpha1\":1} // comment", -1, 0.5f, false, 0},
      {"", -1, 0.5f, false, 0},
  };
  for (const Case& c : cases) {
    // A fresh tool for each case, so every case starts from 0.5, false and 0.
    PhotoCreator tool(true);
    EXPECT_EQ(tool.SetSettingsJson(c.text), c.result) << c.text;
    EXPECT_FLOAT_EQ(tool.effectStrength, c.strength) << c.text;
    EXPECT_EQ(tool.layerMaskEnabled, c.layer) << c.text;
    EXPECT_EQ(tool.portraitScaleOverride, c.scale) << c.text;
  }
}

TEST(HostTexts, AnAppliedSettingBlendsAgainAndAScaleRetiles) {
  PhotoCreator tool(true);
  // -99 makes the recomputation visible. Scale 3 must store ComputeTileCount's value and mark the
  // view changed.
  tool.predictor.tileCount = -99;
  tool.viewChanged = false;
  ASSERT_EQ(tool.SetSettingsJson(R"({"Scale":3})"), 0);
  EXPECT_EQ(tool.predictor.tileCount, tool.ComputeTileCount());
  EXPECT_TRUE(tool.viewChanged);

  tool.viewChanged = false;
  // Scale 9 is out of range and Alpha1 is not a number, so nothing is applied and the view stays
  // unchanged.
  ASSERT_EQ(tool.SetSettingsJson(R"({"Scale":9,"Alpha1":"no"})"), 0);
  EXPECT_FALSE(tool.viewChanged);  // nothing was applied
}

TEST(HostTexts, RenderChannelsUpToAChannelThatIsNoText) {
  PhotoEngine engine;
  engine.requestedRenderChannels = {"old"};
  // Channels are taken up to the first non-text entry: "image" is kept and the call fails. A value
  // that is not a list gives 0 and empties the list.
  EXPECT_EQ(engine.SetSettingsJson(R"({"renderOutputChannels":["image",null,"mask"]})"), -1);
  EXPECT_EQ(engine.requestedRenderChannels, std::vector<std::string>{"image"});
  EXPECT_EQ(engine.SetSettingsJson(R"({"renderOutputChannels":"image"})"), 0);
  EXPECT_TRUE(engine.requestedRenderChannels.empty());
}

// A host's tool with a parameter of every kind.
struct HostEngine : PhotoEngine {
  std::atomic<std::int64_t> big{7};
  std::string label = "a";
  std::atomic<float> amount{0.5f};
  std::atomic<int> count{1};
  std::atomic<bool> flag{false};
  HostEngine() {
    // Each parameter binds a name and a kind to a field through a pointer. The last three have no
    // target, an empty name, or a text kind pointing at an int, and the final case shows each of
    // them is skipped.
    productDescriptor.parameters = {{"Big", 0, kLayerInt64, &big, 0},
                                    {"Label", 0, kLayerText, &label, 0},
                                    {"Amount", 0, kLayerFloat, &amount, 0},
                                    {"Count", 0, kLayerInt, &count, 0},
                                    {"Flag", 0, kLayerBool, &flag, 0},
                                    {"Unbound", 0, kLayerInt, {}, 0},
                                    {"", 0, kLayerInt, &count, 0},
                                    {"Odd", 0, kLayerText, &count, 0}};
  }
};

TEST(HostTexts, EveryKindAndItsTypeErrors) {
  struct Case {
    const char* text;
    std::int64_t big;
    const char* label;
    float amount;
    int count;
  };
  // 9007199254740993 is 2^53 + 1, which no double holds, so Big is read as an integer. Fractions
  // are cut toward zero (1900.9 → 1900, -2.5 → -2, 2147483647.9 → INT32_MAX). Values beyond the
  // target type, such as 2^63, 1e19, 2147483648 or 1e39 for a float, are refused. Big refuses
  // true, while Amount takes false as 0.
  const Case cases[] = {
      {R"({"Big":9007199254740993})", 9007199254740993, "a", 0.5f, 1},  // exact, not through a double
      {R"({"Big":-9223372036854775808})", INT64_MIN, "a", 0.5f, 1},
      {R"({"Big":1900.9})", 1900, "a", 0.5f, 1},
      {R"({"Big":-2.5})", -2, "a", 0.5f, 1},
      {R"({"Big":true})", 7, "a", 0.5f, 1},  // must be a number
      {R"({"Big":9223372036854775808})", 7, "a", 0.5f, 1},
      {R"({"Big":1e19})", 7, "a", 0.5f, 1},
      {R"({"Label":"na\u00efve"})", 7, "na\xc3\xafve", 0.5f, 1},
      {R"({"Label":5})", 7, "a", 0.5f, 1},
      {R"({"Amount":2.5})", 7, "a", 2.5f, 1},
      {R"({"Amount":false})", 7, "a", 0.0f, 1},
      {R"({"Amount":1e39})", 7, "a", 0.5f, 1},  // no float holds it
      {R"({"Count":-2147483648})", 7, "a", 0.5f, INT32_MIN},
      {R"({"Count":2147483648})", 7, "a", 0.5f, 1},
      {R"({"Count":-2147483649.5})", 7, "a", 0.5f, 1},
      {R"({"Count":2147483647.9})", 7, "a", 0.5f, INT32_MAX},
      {R"({"Unbound":3,"Odd":"x","":4})", 7, "a", 0.5f, 1},  // nothing to set
  };
  for (const Case& c : cases) {
    HostEngine engine;
    // Always 0: a refused value only leaves its field as it was.
    EXPECT_EQ(engine.SetSettingsJson(c.text), 0) << c.text;
    EXPECT_EQ(engine.big, c.big) << c.text;
    EXPECT_EQ(engine.label, c.label) << c.text;
    EXPECT_FLOAT_EQ(engine.amount, c.amount) << c.text;
    EXPECT_EQ(engine.count, c.count) << c.text;
  }
}

TEST(HostTexts, GetSetGetRoundTrip) {
  HostEngine first;
  first.big = -123456789012345;
  first.label = "x \"y\" \u00e9";
  first.amount = 0.1f;
  first.count = -4;
  first.flag = true;
  first.requestedRenderChannels = {"image"};
  const std::string text = first.GetSettingsJson();
  // Keys are alphabetical, so lowercase renderOutputChannels comes after the capitalised names.
  // 0.1f is printed as its exact double.
  EXPECT_EQ(text, "{\"Amount\":0.10000000149011612,\"Big\":-123456789012345,\"Count\":-4,\"Flag\":true,"
                  "\"Label\":\"x \\\"y\\\" \u00e9\",\"renderOutputChannels\":[\"image\"]}");
  HostEngine second;
  ASSERT_EQ(second.SetSettingsJson(text), 0);
  EXPECT_EQ(second.GetSettingsJson(), text);
}

TEST(HostTexts, ATextThatIsNotUtf8CannotBeWritten) {
  HostEngine engine;
  // A lone 0xff byte is not valid UTF-8, so writing the settings throws nlohmann's type_error
  // instead of producing text.
  engine.label = '\xff';
  EXPECT_THROW(engine.GetSettingsJson(), nlohmann::json::type_error);
}

}  // namespace
}  // namespace tarsel
