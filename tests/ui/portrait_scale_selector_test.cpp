// The portrait-scale selector and the model switch gesture on its buttons:
// which button is lit, what a choice changes, and what a held digit selects.
#include "ui/portrait_scale_selector.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/photo_creator.h"
#include "platform/settings_store.h"
#include "test_support/screen_harness.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

std::optional<std::string> Setting(const std::string& name) {
  return platform::ReadSettingsValue("Lumevo Tarsel", name);
}

// The tool's settings read as at start, with a 6000 × 4000 photo's size for
// the tile count (no pixels are needed for it).
struct Selector {
  PhotoCreator engine{true};
  test::ScreenHarness ui{engine};
  Selector() {
    engine.predictor.Init(engine.productDescriptor.registryFolder);
    engine.inputImage.width = 6000;
    engine.inputImage.height = 4000;
    engine.faceSize = 0.3f;  // a close-up: 8 tiles
    engine.predictor.tileCount = engine.ComputeTileCount();
    ui.WidgetFrame([this] { changed = engine.DrawPortraitScaleIfUsed(0) || changed; });
  }
  ~Selector() { engine.inputImage = ImageBuffer(); }
  bool changed = false;
};

TEST(PortraitScaleSelector, AutoIconFollowsTheMeasuredScale) {
  const struct {
    float faceSize;
    int icon;
  } cases[] = {{-1.0f, 125}, {0.0f, 125}, {0.0009f, 125}, {0.0011f, 123}, {0.1399f, 123},
               {0.14f, 122},  // 0.14f lies just above 0.14
               {0.25f, 122}, {0.2501f, 121}, {0.9f, 121}};
  for (const auto& c : cases) EXPECT_EQ(AutoPortraitScaleIcon(c.faceSize), c.icon) << c.faceSize;
}

TEST(PortraitScaleSelector, AChoiceRecomputesTheTilesAndRemembersTheOneBefore) {
  Selector selector;
  EXPECT_EQ(selector.engine.predictor.tileCount, 8);
  selector.ui.Click("##face3");
  EXPECT_TRUE(selector.changed);
  EXPECT_EQ(selector.engine.portraitScaleOverride, 3);
  EXPECT_EQ(Screens(selector.engine).previousPortraitScaleOverride, 0);
  EXPECT_EQ(selector.engine.predictor.tileCount, 2);  // 5000 / 1800

  // Frames without a choice keep the value that "Cancel the change" restores.
  selector.ui.Frames(5);
  EXPECT_EQ(Screens(selector.engine).previousPortraitScaleOverride, 0);

  selector.changed = false;
  selector.ui.Click("##face2");
  EXPECT_EQ(Screens(selector.engine).previousPortraitScaleOverride, 3);
  EXPECT_EQ(selector.engine.predictor.tileCount, 4);
  selector.ui.Click("Auto");
  EXPECT_EQ(selector.engine.portraitScaleOverride, 0);
  EXPECT_EQ(selector.engine.predictor.tileCount, 8);

  // The chosen button again still counts as a choice.
  selector.changed = false;
  selector.ui.Click("Auto");
  EXPECT_TRUE(selector.changed);
  EXPECT_EQ(selector.engine.predictor.tileCount, 8);
}

TEST(PortraitScaleSelector, WithoutAnAutomaticChoiceThereIsNoAutoButton) {
  Selector selector;
  selector.engine.portraitScaleTexts[0].clear();
  selector.ui.Frame();
  EXPECT_FALSE(selector.ui.FindItem("Auto"));
  EXPECT_TRUE(selector.ui.FindItem("##face1"));
  selector.engine.hasPortraitScaleOptions = false;
  selector.ui.Frame();
  EXPECT_FALSE(selector.ui.FindItem("##face1"));
  EXPECT_EQ(selector.ui.StackFailures(), 0);
}

TEST(ModelSwitch, TheHighestHeldDigitSelectsTheRevision) {
  Selector selector;
  PhotoEngine& engine = selector.engine;
  // The online model off as a user may have left it: the gesture switches it on.
  ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", "onlinemodel", "0"));
  engine.predictor.onlineModel = false;
  const struct {
    std::vector<SDL_Scancode> digits;
    int revision;
  } cases[] = {
      {{SDL_SCANCODE_3, SDL_SCANCODE_7}, 7},
      {{SDL_SCANCODE_0, SDL_SCANCODE_2}, 2},
      {{SDL_SCANCODE_0}, 0},
      {{SDL_SCANCODE_9, SDL_SCANCODE_1}, 9},
  };
  for (const auto& c : cases) {
    engine.toasts.Clear();
    engine.predictor.reloadRequested = false;
    for (SDL_Scancode key : c.digits) selector.ui.KeyDown(key);
    selector.ui.Click("##face1");
    for (SDL_Scancode key : c.digits) selector.ui.KeyUp(key);
    EXPECT_EQ(engine.predictor.modelRevision, c.revision);
    EXPECT_TRUE(engine.predictor.reloadRequested);
    EXPECT_EQ(Setting("modelrevision"), std::to_string(c.revision));
    EXPECT_EQ(Setting("onlinemodel"), "1");
    EXPECT_EQ(Setting("model_update_time"), "0");
    const auto toasts = engine.toasts.Snapshot();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "Switch model to " + std::to_string(c.revision));
    EXPECT_EQ(toasts[0].kind, kToastPlain);
    EXPECT_EQ(toasts[0].durationMs, 5000);
    EXPECT_EQ(toasts[0].title, "");
    EXPECT_EQ(engine.portraitScaleOverride, 1) << "the click's own choice as well";
  }
}

TEST(ModelSwitch, TheActiveRevisionIsAnnouncedAndNoDigitChangesNothing) {
  Selector selector;
  PhotoEngine& engine = selector.engine;
  selector.ui.KeyDown(SDL_SCANCODE_4);
  selector.ui.Click("##face2");
  selector.ui.KeyUp(SDL_SCANCODE_4);
  engine.toasts.Clear();

  // The same digit again: announced as active, yet the online model is on
  // and the update time reset.
  ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", "model_update_time", "1700000000"));
  engine.predictor.reloadRequested = false;
  selector.ui.KeyDown(SDL_SCANCODE_4);
  selector.ui.Click("##face3");
  selector.ui.KeyUp(SDL_SCANCODE_4);
  auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].text, "Model 4 already active.");
  EXPECT_FALSE(engine.predictor.reloadRequested);
  EXPECT_EQ(Setting("model_update_time"), "0");
  EXPECT_TRUE(engine.predictor.onlineModel);

  // No digit (the keypad's do not count): nothing but the choice.
  engine.toasts.Clear();
  ASSERT_FALSE(platform::WriteSettingsValue("Lumevo Tarsel", "model_update_time", "1700000000"));
  selector.ui.KeyDown(SDL_SCANCODE_KP_5);
  selector.ui.Click("##face1");
  selector.ui.KeyUp(SDL_SCANCODE_KP_5);
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
  EXPECT_EQ(engine.predictor.modelRevision, 4);
  EXPECT_EQ(Setting("model_update_time"), "1700000000");
  EXPECT_EQ(engine.portraitScaleOverride, 1);
}

}  // namespace
}  // namespace tarsel
