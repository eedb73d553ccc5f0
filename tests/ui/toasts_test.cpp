// Toasts as the main window draws them, on the harness's clock.
#include "ui/toasts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "test_support/screen_harness.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

using std::chrono::milliseconds;

// The name of the window that shows `toast` (drawn at least once).
std::string WindowName(const PhotoEngine& engine, const Toast& toast) {
  return ToastWindowName(Screens(engine).toastWindows.SlotOf(toast.id));
}

// The opacity the toast's window was filled with in the last frame.
float BackgroundAlpha(const PhotoEngine& engine, const Toast& toast) {
  const ImGuiWindow* window = test::ScreenHarness::Window(WindowName(engine, toast));
  if (window == nullptr || window->DrawList->VtxBuffer.empty()) return -1;
  return static_cast<float>(window->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT) / 255.0f;
}

TEST(Toasts, FadeInHoldFadeOutAndGo) {
  struct Case {
    std::int64_t elapsedMs;
    float alpha;
  };
  const Case cases[] = {{0, 0.0f},      {75, 0.4f},     {150, 0.8f},   {2000, 0.8f},
                        {4150, 0.8f},   {4225, 0.4f},   {4300, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(ToastAlpha(c.elapsedMs, 4000), c.alpha, 1e-6) << c.elapsedMs;
  EXPECT_FALSE(ToastExpired(4300, 4000));
  EXPECT_TRUE(ToastExpired(4301, 4000));
  Toast toast;
  toast.createdAtNs = 5'000'000'000;
  EXPECT_EQ(ToastElapsedMs(toast, 5'000'000'000 + 4'300'999'999), 4300);  // whole milliseconds, truncated

  // The same, drawn: the window's fill follows the table, then the toast goes.
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.frameStep = std::chrono::nanoseconds(0)});
  engine.ShowToast(4000, kToastInfo, "Please restart the program to implement changes", "");
  const Toast shown = engine.toasts.Snapshot().at(0);
  ui.Frame();  // a window sized by its content is measured in its first frame
  const std::string window = WindowName(engine, shown);
  std::int64_t at = 0;
  for (const std::int64_t when : {75, 2000, 4225}) {
    ui.Advance(milliseconds(when - at));
    at = when;
    ui.Frame();
    EXPECT_NEAR(BackgroundAlpha(engine, shown), ToastAlpha(when, 4000), 1.0 / 255) << when;
  }
  ui.Advance(milliseconds(4300 - at));
  ui.Frame();
  EXPECT_EQ(engine.toasts.Snapshot().size(), 1u);
  ui.Advance(milliseconds(1));
  ui.Frame();
  EXPECT_TRUE(engine.toasts.Snapshot().empty());
  ui.Frame();
  EXPECT_FALSE(test::ScreenHarness::WindowShown(window));
}

TEST(Toasts, StackDownFromTheTopCentre) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.dpi = 144});
  const float s = engine.uiScale;
  engine.ShowToast(10000, kToastSuccess, "Batch processing complete!", "");
  engine.ShowToast(10000, kToastWarning, "A longer second message that makes a wider toast", "Warning");
  engine.ShowToast(10000, kToastPlain, "third", "");
  ui.Frames(3);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 3u);
  const ImGuiWindow* first = test::ScreenHarness::Window(WindowName(engine, toasts[0]));
  const ImGuiWindow* second = test::ScreenHarness::Window(WindowName(engine, toasts[1]));
  const ImGuiWindow* third = test::ScreenHarness::Window(WindowName(engine, toasts[2]));
  ASSERT_TRUE(first && second && third);
  EXPECT_FLOAT_EQ(first->Pos.y, 24 * s);
  EXPECT_FLOAT_EQ(second->Pos.y, first->Pos.y + first->Size.y + 6 * s);
  EXPECT_FLOAT_EQ(third->Pos.y, second->Pos.y + second->Size.y + 6 * s);
  for (const ImGuiWindow* window : {first, second, third}) {
    EXPECT_NEAR(window->Pos.x + window->Size.x / 2, ui.options().width / 2.0f, 1.0f) << window->Name;
  }
}

TEST(Toasts, TextsAreShownLiterally) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  const std::string title = "%s %d 100%";
  const std::string text = "%s%s%s%n";
  engine.ShowToast(10000, kToastError, text, title);
  ui.Frames(2);
  const ImGuiWindow* window = test::ScreenHarness::Window(WindowName(engine, engine.toasts.Snapshot().at(0)));
  ASSERT_NE(window, nullptr);
  // The window is as wide as the longer of the two texts as written (and the
  // icon before the title): printf would have shortened or crashed them.
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(engine.imguiContext));
  const float titleWidth = 12 * engine.uiScale + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(title.c_str()).x;
  const float widest = std::max(titleWidth, ImGui::CalcTextSize(text.c_str()).x);
  EXPECT_NEAR(window->ContentSize.x, widest, 1.0f);
}

TEST(Toasts, AnIconStandsBesideATextWithoutTitle) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  engine.ShowToast(10000, kToastSuccess, "Saved", "");
  engine.ShowToast(10000, kToastPlain, "Beginning", "");
  ui.Frames(2);
  const auto toasts = engine.toasts.Snapshot();
  auto drawsTexture = [&engine](const Toast& toast, const void* texture) {
    const ImGuiWindow* window = test::ScreenHarness::Window(WindowName(engine, toast));
    for (const ImDrawCmd& command : window->DrawList->CmdBuffer) {
      if (command.TextureId == texture && command.ElemCount > 0) return true;
    }
    return false;
  };
  const Texture* successIcon = engine.iconTextures.SlotFor(resources::kSuccessIcon)->Peek();
  ASSERT_NE(successIcon, nullptr);
  EXPECT_TRUE(drawsTexture(toasts[0], successIcon));
  EXPECT_FALSE(drawsTexture(toasts[1], successIcon));  // plain toasts have none
}

TEST(Toasts, ClickingOneRemovesItAtOnceAndTheNextKeepsItsOwnSize) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  engine.ShowToast(36'000'000, kToastError, "A long error message that makes this toast much wider than the next",
                   "Error");
  engine.ShowToast(36'000'000, kToastInfo, "short", "");
  ui.Frames(3);
  auto toasts = engine.toasts.Snapshot();
  const ImVec2 secondSize = test::ScreenHarness::Window(WindowName(engine, toasts[1]))->Size;
  const ImGuiWindow* first = test::ScreenHarness::Window(WindowName(engine, toasts[0]));
  // On the text's last line.
  ui.ClickAt(ImVec2(first->Pos.x + first->Size.x / 2, first->Pos.y + first->Size.y - first->WindowPadding.y - 3));
  const auto left = engine.toasts.Snapshot();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, toasts[1].id);
  ui.Frame();
  const ImGuiWindow* second = test::ScreenHarness::Window(WindowName(engine, left[0]));
  EXPECT_EQ(second->Size.x, secondSize.x);
  EXPECT_EQ(second->Size.y, secondSize.y);
  EXPECT_FLOAT_EQ(second->Pos.y, 24 * engine.uiScale);  // moved up to the top
}

// A press anywhere on a toast takes it away: its icon, its padding and the
// gap beside a short title as much as its words.
TEST(Toasts, AClickAnywhereOnAToastRemovesIt) {
  struct Case {
    const char* where;
    ImVec2 (*point)(const ImGuiWindow& window, float s);
  };
  const Case cases[] = {
      {"the icon", [](const ImGuiWindow& w, float s) { return ImVec2(w.Pos.x + w.WindowPadding.x + 6 * s, w.Pos.y + w.WindowPadding.y + 6 * s); }},
      {"the top padding", [](const ImGuiWindow& w, float) { return ImVec2(w.Pos.x + w.Size.x / 2, w.Pos.y + 3); }},
      {"the left padding", [](const ImGuiWindow& w, float) { return ImVec2(w.Pos.x + 3, w.Pos.y + w.Size.y / 2); }},
      {"right of the short title", [](const ImGuiWindow& w, float) { return ImVec2(w.Pos.x + w.Size.x - 20, w.Pos.y + w.WindowPadding.y + 4); }},
      {"the text", [](const ImGuiWindow& w, float) { return ImVec2(w.Pos.x + w.Size.x / 2, w.Pos.y + w.Size.y - w.WindowPadding.y - 3); }},
  };
  for (const Case& c : cases) {
    PhotoEngine engine;
    test::ScreenHarness ui(engine);
    engine.ShowToast(36'000'000, kToastError, "A long error message that makes this toast wider than its title",
                     "Error");
    ui.Frames(3);
    const ImGuiWindow* window = test::ScreenHarness::Window(WindowName(engine, engine.toasts.Snapshot().at(0)));
    ASSERT_NE(window, nullptr);
    ui.ClickAt(c.point(*window, engine.uiScale));
    EXPECT_TRUE(engine.toasts.Snapshot().empty()) << c.where;
  }
}

// A message repeated while its toast is up shows once, its count after the
// title (or after the text of a toast without one).
TEST(Toasts, ARepeatedMessageShowsOnceWithItsCount) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  for (int i = 0; i < 30; ++i) {
    engine.ReportError("Load Image Error", "/photos/notes.jpg is not a JPEG, PNG, TIFF or BMP photo");
    ui.Frame();
  }
  engine.ShowToast(10000, kToastSuccess, "Saved", "");
  engine.ShowToast(10000, kToastSuccess, "Saved", "");
  ui.Frames(2);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].count, 30);
  EXPECT_EQ(toasts[1].count, 2);
  EXPECT_EQ(ToastCountSuffix(30), " (\u00d730)");
  EXPECT_EQ(ToastCountSuffix(1), "");
  // Each window is as wide as its line with the count.
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(engine.imguiContext));
  const float icon = 12 * engine.uiScale + ImGui::GetStyle().ItemSpacing.x;
  const std::string title = "Load Image Error" + ToastCountSuffix(30);
  const float errorWidth = std::max(icon + ImGui::CalcTextSize(title.c_str()).x,
                                    ImGui::CalcTextSize(toasts[0].text.c_str()).x);
  EXPECT_NEAR(test::ScreenHarness::Window(WindowName(engine, toasts[0]))->ContentSize.x, errorWidth, 1.0f);
  const std::string saved = "Saved" + ToastCountSuffix(2);
  EXPECT_NEAR(test::ScreenHarness::Window(WindowName(engine, toasts[1]))->ContentSize.x,
              icon + ImGui::CalcTextSize(saved.c_str()).x, 1.0f);
}

TEST(ToastStack, TheNewestThatFitShowAndTheOlderWaitBehindALine) {
  struct Case {
    std::vector<float> heights;
    float room;
    std::size_t first;
  };
  // Gaps of 6, a line of 30 when some wait.
  const Case cases[] = {
      {{}, 500, 0},
      {{50, 50, 50}, 500, 0},               // all fit
      {{50, 50, 50}, 162, 0},               // exactly: 3 × 50 + 2 × 6
      {{50, 50, 50}, 161, 1},               // the oldest waits: the line and two
      {{50, 50, 50}, 141, 2},               // 30 + 6 + 50 + 6 + 50 = 142: the line and the newest
      {{50, 50, 50}, 60, 2},                // the newest alone, without room for the line
      {{400}, 100, 0},                      // the newest is shown however tall
      {{10, 10, 400}, 100, 2},
      {{50, 0, 0}, 100, 0},                 // not measured yet: counted as nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstToastShown(c.heights, c.room, 6, 30), c.first) << c.room << " " << c.heights.size();
  }
}

// Thirty different errors: the stack ends above the bottom bar, the strength
// slider and the portrait-scale selector; the newest is on screen, the older
// ones wait behind a line that counts them, and come as the ones below are
// clicked away.
TEST(Toasts, TheStackNeverCoversTheBottomBarAndShowsTheNewest) {
  for (const double dpi : {96.0, 192.0}) {
    PhotoEngine engine;
    test::ScreenHarness ui(engine, {.dpi = dpi, .width = 1280, .height = 720});
    for (int i = 0; i < 30; ++i) {
      engine.ShowToast(36'000'000, kToastError, "/photos/notes" + std::to_string(i) + ".jpg is not a photo",
                       "Load Image Error");
    }
    ui.Frames(3);
    const float bottom = ToastStackBottom(engine, static_cast<float>(ui.options().height));
    EXPECT_LE(bottom, ui.options().height - 2 * engine.bottomBarHeight + 0.5f) << dpi;
    auto shownToasts = [&] {
      std::vector<const ImGuiWindow*> windows;
      for (const Toast& toast : engine.toasts.Snapshot()) {
        const std::string name = WindowName(engine, toast);
        if (test::ScreenHarness::WindowShown(name)) windows.push_back(test::ScreenHarness::Window(name));
      }
      return windows;
    };
    std::vector<const ImGuiWindow*> shown = shownToasts();
    ASSERT_FALSE(shown.empty()) << dpi;
    EXPECT_LT(shown.size(), 30u) << dpi;
    for (const ImGuiWindow* window : shown) EXPECT_LE(window->Pos.y + window->Size.y, bottom) << dpi;
    const Toast newest = engine.toasts.Snapshot().back();
    EXPECT_TRUE(test::ScreenHarness::WindowShown(WindowName(engine, newest))) << dpi;
    ASSERT_TRUE(test::ScreenHarness::WindowShown(kEarlierToastsWindow)) << dpi;
    const ImGuiWindow* line = test::ScreenHarness::Window(kEarlierToastsWindow);
    EXPECT_FLOAT_EQ(line->Pos.y, 24 * engine.uiScale) << dpi;
    EXPECT_LT(line->Pos.y + line->Size.y, shown.front()->Pos.y) << dpi;

    // Clicked away one after another from the bottom, every one shows in turn.
    int clicked = 0;
    while (!engine.toasts.Snapshot().empty() && clicked < 40) {
      shown = shownToasts();
      ASSERT_FALSE(shown.empty()) << dpi << " after " << clicked;
      for (const ImGuiWindow* window : shown) EXPECT_LE(window->Pos.y + window->Size.y, bottom) << dpi;
      const ImGuiWindow* last = shown.back();
      ui.ClickAt(ImVec2(last->Pos.x + 4, last->Pos.y + 4));
      ui.Frame();  // a toast coming back is measured in its first frame
      ++clicked;
    }
    EXPECT_EQ(clicked, 30) << dpi;
    EXPECT_FALSE(test::ScreenHarness::WindowShown(kEarlierToastsWindow)) << dpi;
  }
}

// One toast taller than the room (a message of many lines) is cut above the
// bottom bar.
TEST(Toasts, AToastTallerThanTheRoomIsCutAboveTheBottomBar) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\n";
  engine.ShowToast(36'000'000, kToastError, text, "Load Image Error");
  ui.Frames(3);
  const ImGuiWindow* window = test::ScreenHarness::Window(WindowName(engine, engine.toasts.Snapshot().at(0)));
  ASSERT_TRUE(test::ScreenHarness::WindowShown(window->Name));
  EXPECT_LE(window->Pos.y + window->Size.y, ToastStackBottom(engine, static_cast<float>(ui.options().height)));
}

TEST(Toasts, ClearingRemovesEveryToast) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);
  for (int i = 0; i < 5; ++i) engine.ShowToast(10000, i, "message " + std::to_string(i), "");
  ui.Frames(2);
  const auto toasts = engine.toasts.Snapshot();
  ASSERT_EQ(toasts.size(), 5u);
  std::vector<std::string> windows;
  for (const Toast& toast : toasts) windows.push_back(WindowName(engine, toast));
  engine.toasts.Clear();
  ui.Frame();
  for (const std::string& window : windows) EXPECT_FALSE(test::ScreenHarness::WindowShown(window));
}

// Messages one after another for a whole run: their windows are a few names
// used again, not one more window per message, and a toast in a window that
// showed a bigger one before is measured afresh: it appears, like a toast in
// a new window, a frame later at its own size.
TEST(Toasts, WindowsAreReusedAndEachToastHasItsOwnSize) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.frameStep = std::chrono::nanoseconds(0)});
  auto toastWindows = [] {
    int count = 0;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      count += std::string(window->Name).rfind("##TOAST", 0) == 0;
    }
    return count;
  };
  // The size a short toast's window gets in a window of its own.
  engine.ShowToast(1000, kToastInfo, "short", "");
  ui.Frames(2);
  const ImVec2 ownSize = test::ScreenHarness::Window(WindowName(engine, engine.toasts.Snapshot().at(0)))->Size;
  engine.toasts.Clear();
  ui.Frame();

  for (int i = 0; i < 40; ++i) {
    engine.ShowToast(1000, kToastError, "A long error message, much wider and taller than the short one\nline two",
                     "Error " + std::to_string(i));
    ui.Frames(2);
    ui.Advance(milliseconds(1301));  // past its fade-out
    ui.Frame();
    ASSERT_TRUE(engine.toasts.Snapshot().empty());
  }
  engine.ShowToast(1000, kToastInfo, "short", "");
  ui.Frame();
  const Toast shortToast = engine.toasts.Snapshot().at(0);
  EXPECT_FALSE(test::ScreenHarness::WindowShown(WindowName(engine, shortToast)));
  ui.Frame();
  const ImGuiWindow* window = test::ScreenHarness::Window(WindowName(engine, shortToast));
  EXPECT_TRUE(test::ScreenHarness::WindowShown(window->Name));
  EXPECT_EQ(window->Size.x, ownSize.x);
  EXPECT_EQ(window->Size.y, ownSize.y);
  EXPECT_LE(toastWindows(), 2);
}

TEST(ToastWindowSlots, ALiveToastKeepsItsSlotAndANewOneTakesTheLowestFree) {
  auto toasts = [](std::initializer_list<std::uint64_t> ids) {
    std::vector<Toast> list;
    for (const std::uint64_t id : ids) {
      Toast toast;
      toast.id = id;
      list.push_back(toast);
    }
    return list;
  };
  auto indexes = [](const std::vector<ToastWindowSlots::Slot>& slots) {
    std::vector<std::pair<int, bool>> list;
    for (const auto& slot : slots) list.emplace_back(slot.index, slot.reused);
    return list;
  };
  using Slots = std::vector<std::pair<int, bool>>;
  ToastWindowSlots slots;
  EXPECT_EQ(indexes(slots.Assign(toasts({1, 2, 3}))), (Slots{{0, false}, {1, false}, {2, false}}));
  // 1 and 3 went: 4 takes slot 0, 2 keeps slot 1, 5 takes slot 2.
  EXPECT_EQ(indexes(slots.Assign(toasts({2, 4, 5}))), (Slots{{1, false}, {0, true}, {2, true}}));
  EXPECT_EQ(indexes(slots.Assign(toasts({2, 4, 5, 6}))), (Slots{{1, false}, {0, false}, {2, false}, {3, false}}));
  EXPECT_EQ(slots.SlotOf(6), 3);
  EXPECT_EQ(slots.Assign({}).size(), 0u);
  EXPECT_EQ(slots.SlotOf(6), -1);
  EXPECT_EQ(slots.Count(), 4u);  // the most shown at once
}

}  // namespace
}  // namespace tarsel
