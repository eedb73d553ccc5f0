// When the window draws: at once while anything changes, else it waits for
// events, never longer than the poll interval.
#include "ui/frame_schedule.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/redraw_requests.h"

namespace tarsel {
namespace {

constexpr std::int64_t kMs = 1'000'000;

Toast ToastAt(std::int64_t createdMs, int durationMs) {
  Toast toast;
  toast.createdAtNs = createdMs * kMs;
  toast.durationMs = durationMs;
  return toast;
}

TEST(FrameSchedule, DrawsAtOnceWhileAnythingChangesElseWaitsUpToThePollInterval) {
  const std::int64_t now = 10'000 * kMs;
  struct Case {
    const char* name;
    FrameNeeds needs;
    int expectedMs;
  };
  FrameNeeds rest;
  auto with = [&](auto change) {
    FrameNeeds needs = rest;
    change(needs);
    return needs;
  };
  const Case cases[] = {
      {"at rest", rest, kFramePollIntervalMs},
      {"a frame asked for", with([](FrameNeeds& n) { n.redrawRequested = true; }), 0},
      {"work under way", with([](FrameNeeds& n) { n.busy = true; }), 0},
      {"something animating", with([](FrameNeeds& n) { n.animating = true; }), 0},
      {"a button held", with([](FrameNeeds& n) { n.inputActive = true; }), 0},
      {"frames owed to input", with([](FrameNeeds& n) { n.framesOwedToInput = 1; }), 0},
      {"the frame after a change asked for", with([](FrameNeeds& n) { n.settling = true; }), 0},
      {"a toast changing now", with([&](FrameNeeds& n) { n.nextToastChangeNs = now; }), 0},
      {"a toast changing in 40.2 ms", with([&](FrameNeeds& n) { n.nextToastChangeNs = now + 40 * kMs + 200'000; }), 41},
      {"a toast changing in an hour", with([&](FrameNeeds& n) { n.nextToastChangeNs = now + 3'600'000 * kMs; }),
       kFramePollIntervalMs},
      {"the file dialog open", with([](FrameNeeds& n) { n.fileDialogOpen = true; }), kFileDialogPollIntervalMs},
      {"the file dialog open, a toast changing in 10 ms",
       with([&](FrameNeeds& n) { n.fileDialogOpen = true, n.nextToastChangeNs = now + 10 * kMs; }), 10},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitBeforeNextFrameMs(c.needs, now), c.expectedMs) << c.name;
}

TEST(FrameSchedule, AnAnimationAsksForTheNextFrameOnly) {
  TakeAnimationRequest();
  AnimateNextFrame();
  AnimateNextFrame();
  EXPECT_TRUE(TakeAnimationRequest());
  EXPECT_FALSE(TakeAnimationRequest());  // the frame after it drew nothing that moves
}

TEST(FrameSchedule, ToastsChangeInTheirFirstAndLastHalfSecondOnly) {
  const std::vector<Toast> one = {ToastAt(1'000, 10'000)};  // shown at 1 s for 10 s
  struct Case {
    std::int64_t nowMs;
    std::optional<std::int64_t> expectedMs;
  };
  const Case cases[] = {
      {1'000, 1'000},   // appearing
      {1'499, 1'499},   // still fading in
      {1'500, 11'000},  // standing still until its end
      {10'999, 11'000},
      {11'000, 11'000},  // fading out and going
      {11'499, 11'499},
      {11'500, std::nullopt},  // gone (or left undrawn): nothing more to show
  };
  for (const Case& c : cases) {
    const auto next = NextToastChangeNs(one, c.nowMs * kMs);
    EXPECT_EQ(next, c.expectedMs ? std::optional<std::int64_t>(*c.expectedMs * kMs) : std::nullopt) << c.nowMs;
  }
  // The nearest change of several; none without toasts.
  const std::vector<Toast> two = {ToastAt(0, 36'000'000), ToastAt(2'000, 3'000)};
  EXPECT_EQ(NextToastChangeNs(two, 3'000 * kMs), 5'000 * kMs);
  EXPECT_EQ(NextToastChangeNs({}, 0), std::nullopt);
}

TEST(RedrawRequests, ARequestWakesTheWaiterOnceUntilTaken) {
  RedrawRequests requests;
  EXPECT_FALSE(requests.Take());
  requests.Request();  // no waker yet: only remembered
  int wakes = 0;
  requests.SetWaker([&] { ++wakes; });
  EXPECT_TRUE(requests.Take());
  EXPECT_FALSE(requests.Take());

  requests.Request();
  requests.Request();  // served by the same frame: no second wake-up
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(requests.Take());
  std::thread other([&] { requests.Request(); });
  other.join();
  EXPECT_EQ(wakes, 2);

  requests.SetWaker({});
  requests.Take();
  requests.Request();
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(requests.Take());
}

}  // namespace
}  // namespace tarsel
