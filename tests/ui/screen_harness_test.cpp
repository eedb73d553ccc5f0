// The harness itself: it must catch what the screens get wrong and drive them
// as a user would.
#include "test_support/screen_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "engine/photo_engine.h"
#include "ui/keys.h"
#include "ui/own_widgets.h"

namespace tarsel {
namespace {

TEST(ScreenHarness, AnUnbalancedFrameFailsAndTheNextFrameStillRuns) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  // Each frame leaves one stack unbalanced, and the harness reports it as a nonfatal failure that
  // names the stack and its depth, counting it in StackFailures.
  EXPECT_NONFATAL_FAILURE(ui.Frame([] { ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE); }), "colours pushed 1");
  EXPECT_NONFATAL_FAILURE(ui.Frame([] { ImGui::Begin("left open"); }), "windows still open: left open");
  EXPECT_NONFATAL_FAILURE(ui.Frame([] { ImGui::BeginDisabled(); }), "disabled blocks 1");
  EXPECT_EQ(ui.StackFailures(), 3);
  // An empty frame afterwards runs and adds no failure, so an unbalanced frame does not spoil the
  // next one.
  ui.Frame([] {});
  EXPECT_EQ(ui.StackFailures(), 3);
}

TEST(ScreenHarness, ClicksAnItemByItsLabelAndHoldsKeys) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  int pressedOk = 0, pressedCancel = 0;
  int keyFrames = 0;
  ui.WidgetFrame([&] {
    pressedOk += RoundedButton("Ok", ImVec2(66, 36));
    ImGui::SameLine();
    pressedCancel += RoundedButton("Cancel", ImVec2(66, 36));
    keyFrames += IsKeyHeld(SDL_SCANCODE_P);
  });
  ASSERT_TRUE(ui.ItemRect("Cancel", test::ScreenHarness::kWidgetWindow));
  EXPECT_TRUE(ui.Click("Cancel"));
  EXPECT_EQ(pressedCancel, 1);
  EXPECT_EQ(pressedOk, 0);
  // A label not drawn in the frame fails the test instead of silently clicking nothing.
  EXPECT_NONFATAL_FAILURE(ui.Click("Apply"), "no item \"Apply\"");

  // P held over five frames makes IsKeyHeld true in each of them, so keyFrames reaches 5.
  ui.HoldKey(SDL_SCANCODE_P, 5);
  EXPECT_EQ(keyFrames, 5);
}

TEST(ScreenHarness, TimeMovesByTheFrameStepAndByAdvance) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.frameStep = std::chrono::milliseconds(10)});
  const std::int64_t start = ui.NowNs();
  engine.ShowToast(1000, kToastInfo, "now", "");
  ui.Frames(3);
  // Advance moves the harness clock without drawing a frame, so ImGui's time stays at 3 × 10 ms.
  ui.Advance(std::chrono::milliseconds(70));
  // Three frames of 10 ms plus 70 ms gives 100 ms, which is 100,000,000 ns.
  EXPECT_EQ(ui.NowNs() - start, 100'000'000);
  EXPECT_EQ(engine.toasts.Snapshot().at(0).createdAtNs, start);
  EXPECT_NEAR(ImGui::GetTime(), 0.03, 1e-6);  // ImGui's clock moves with the frames
}

}  // namespace
}  // namespace tarsel
