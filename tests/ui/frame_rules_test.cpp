// The small rules of the window and its frame loop.
#include <gtest/gtest.h>

#include "engine/photo_engine.h"
#include "ui/frame_loop.h"
#include "ui/frame_pacer.h"
#include "ui/hidden_keys.h"
#include "ui/ui_scale.h"

namespace tarsel {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(FramePacer, EarlyFramesWaitForTheShortestPeriod) {
  EXPECT_EQ(ShortestFramePeriod(60), nanoseconds(15'000'000));
  EXPECT_EQ(ShortestFramePeriod(144), nanoseconds(6'250'000));
  for (int unknown : {0, -1, 5, 100000}) EXPECT_EQ(ShortestFramePeriod(unknown), ShortestFramePeriod(60)) << unknown;

  struct Case {
    milliseconds frame;
    int refreshRate;
    nanoseconds expected;
  };
  const Case cases[] = {
      {milliseconds(16), 60, nanoseconds::zero()},        // vertical sync paced it: no pause
      {milliseconds(17), 60, nanoseconds::zero()},        // a little late: still none
      {milliseconds(2), 60, nanoseconds(13'000'000)},     // presenting did not wait
      {milliseconds(0), 0, nanoseconds(15'000'000)},      // unknown screen: 60 Hz
      {milliseconds(5), 144, nanoseconds(1'250'000)},
      {milliseconds(40), 60, nanoseconds::zero()},        // slow frame: no extra pause
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PauseAfterFrame(c.frame, c.refreshRate), c.expected) << c.frame.count() << " ms at " << c.refreshRate;
  }
}

TEST(FrameLoop, RunStatesThatKeepTheWindowOpen) {
  EXPECT_TRUE(RunStateKeepsWindowOpen(kRunNormal));
  EXPECT_TRUE(RunStateKeepsWindowOpen(kRunApplyWhileBusy));
  for (int state : {1, 2, 3, 4, 5}) EXPECT_FALSE(RunStateKeepsWindowOpen(state)) << state;
}

TEST(FrameLoop, SaveStepsEveryThirdFrameAndTwoApartAtTheWrap) {
  SaveRequest request;
  std::vector<int> stepFrames;
  for (int frame = 0; frame < 512; ++frame) {
    if (SaveStepDue(request, static_cast<std::uint8_t>(frame))) stepFrames.push_back(frame);
  }
  EXPECT_TRUE(stepFrames.empty());  // nothing confirmed

  request.confirmed = true;
  for (int frame = 250; frame < 262; ++frame) {
    if (SaveStepDue(request, static_cast<std::uint8_t>(frame))) stepFrames.push_back(frame);
  }
  // 255 is a multiple of 3 and so is 256 % 256 == 0: two frames apart over the wrap.
  EXPECT_EQ(stepFrames, (std::vector<int>{252, 255, 256, 259}));

  // The batch thread performs its saves' steps itself: no frame does.
  request.stepsOnRequester = true;
  for (int frame = 0; frame < 6; ++frame) EXPECT_FALSE(SaveStepDue(request, static_cast<std::uint8_t>(frame)));
}

TEST(HiddenKeys, TheSequenceAdvancesOnlyOnItsNextKey) {
  auto press = [](SDL_Scancode key) { return [key](SDL_Scancode asked) { return asked == key; }; };
  bool completed = false;
  int step = 0;
  step = AdvanceHiddenKeySequence(step, press(SDL_SCANCODE_X), completed);
  EXPECT_EQ(step, 0);
  step = AdvanceHiddenKeySequence(step, press(kBuildDateSequence[0]), completed);
  EXPECT_EQ(step, 1);
  step = AdvanceHiddenKeySequence(step, press(SDL_SCANCODE_Q), completed);  // a wrong key keeps the step
  EXPECT_EQ(step, 1);
  for (std::size_t i = 1; i < kBuildDateSequence.size(); ++i) {
    step = AdvanceHiddenKeySequence(step, press(kBuildDateSequence[i]), completed);
    EXPECT_EQ(completed, i + 1 == kBuildDateSequence.size());
  }
  EXPECT_EQ(step, 0);
}

TEST(HiddenKeys, BuildDateText) {
  EXPECT_EQ(BuildDateText("Dec  2 2026", "13:05:09"), "Build date: Dec 2 2026 13:05:09");
  EXPECT_EQ(BuildDateText("Jan 15 2027", "00:00:00"), "Build date: Jan 15 2027 00:00:00");
}

}  // namespace
}  // namespace tarsel

namespace tarsel {
namespace {

TEST(UiScale, AtWindowStartNeverBelowOne) {
  EXPECT_EQ(InitialUiScale(96.0), 1.0f);
  EXPECT_EQ(InitialUiScale(144.0), 1.5f);
  EXPECT_EQ(InitialUiScale(192.0), 2.0f);
  EXPECT_EQ(InitialUiScale(72.0), 1.0f);  // the fonts shrink, the rest does not
}

}  // namespace
}  // namespace tarsel
