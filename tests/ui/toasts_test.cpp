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
