// The program's screens without a window: a real ImGui context with the
// program's fonts, theme and icons, driven frame by frame with injected time,
// mouse and keys, and with no graphics context (textures get ids of their
// own). Every frame ends with a check that every ImGui stack is balanced; an
// imbalance fails the test and the stacks are recovered, so the test goes on
// (an imbalance inside one window still aborts in that window's End()).
//
//   PhotoCreator engine(true);
//   test::ScreenHarness ui(engine);             // 1280 × 720 at 96 DPI
//   ui.Frame();                                 // one frame of engine.DrawMainWindow
//   ui.Click("Browse images");                  // hover, press, release: three frames
//   ui.HoldKey(SDL_SCANCODE_P, 10);             // ten frames with P down, then released
//   ui.Advance(std::chrono::milliseconds(500)); // toasts' clock and ImGui's time
//   ui.WidgetFrame([] { RoundedButton("Ok"); });  // your own drawing in a plain window
//   const auto ok = ui.ItemRect("Ok");          // where it was drawn in the last frame
//
// Time: each Frame() first moves the clock by the frame step (1/60 s unless
// set otherwise; 0 keeps the clock where Advance() put it), then draws.
// Items: the program's own widgets report the items they draw (by the label
// they were given, "##" part included); Click and Item look in the last frame
// drawn. Keys are SDL scancodes, as the program reads them.
#pragma once

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "ui/item_notes.h"

namespace tarsel::test {

struct ScreenOptions {
  double dpi = 96.0;  // fonts and UI scale as on a desktop of this DPI
  int width = 1280;   // client area
  int height = 720;
  std::chrono::nanoseconds frameStep{16'666'667};
};

class ScreenHarness : public ItemObserver {
 public:
  explicit ScreenHarness(PhotoEngine& engine, ScreenOptions options = {});
  ~ScreenHarness() override;
  ScreenHarness(const ScreenHarness&) = delete;
  ScreenHarness& operator=(const ScreenHarness&) = delete;

  // ---- Frames ----
  // One frame of the current screen: the main window as the frame loop draws
  // it, until Frame(draw) or WidgetFrame(draw) makes `draw` the screen.
  void Frame();
  void Frames(int count);
  // Makes `draw` (which begins its own windows) the screen and draws a frame.
  // It is kept and called again by later frames (clicks draw three).
  void Frame(std::function<void()> draw);
  // The same for `draw` inside the plain window kWidgetWindow that covers
  // the screen, with the style's padding.
  void WidgetFrame(std::function<void()> draw);
  static constexpr const char* kWidgetWindow = "##widgets";

  // ---- Time ----
  void Advance(std::chrono::nanoseconds time);
  void SetFrameStep(std::chrono::nanoseconds step) { frameStep_ = step; }
  std::int64_t NowNs() const { return nowNs_.load(); }

  // ---- Mouse (applies from the next frame on) ----
  void MoveMouse(ImVec2 position) { mouse_ = position; }
  void MouseDown(int button = 0) { buttons_[button] = true; }
  void MouseUp(int button = 0) { buttons_[button] = false; }
  // One frame's wheel movement (positive: away from the user).
  void Wheel(float vertical, float horizontal = 0) { wheel_ = vertical, wheelH_ = horizontal; }
  // Moves to `position` and clicks there: a frame to hover, one with the
  // button down, one with it released (widgets act on the release).
  void ClickAt(ImVec2 position, int button = 0);
  // ClickAt the centre of the item drawn with `label` in the last frame (in
  // `window` when given: its name, or its name's start for child windows).
  // Fails the test and answers false when there is no such item, or several.
  bool Click(const std::string& label, const std::string& window = "", int button = 0);
  // The same with the button held for `frames` frames before the release.
  bool Hold(const std::string& label, int frames, const std::string& window = "");

  // ---- Keys (applies from the next frame on) ----
  void KeyDown(SDL_Scancode key) { keys_.insert(key); }
  void KeyUp(SDL_Scancode key) { keys_.erase(key); }
  // Down for one frame, then up for one frame.
  void PressKey(SDL_Scancode key);
  // Down for `frames` frames, then up for one frame.
  void HoldKey(SDL_Scancode key, int frames);
  void TypeText(const std::string& utf8) { text_ += utf8; }

  // ---- What the last frame drew ----
  struct Item {
    ImGuiID id = 0;
    std::string label;
    std::string window;
    ImRect rect;
  };
  const std::vector<Item>& Items() const { return lastItems_; }
  // The item of `label` (in `window` when given), none when it was not
  // drawn; the first when there are several.
  std::optional<Item> FindItem(const std::string& label, const std::string& window = "") const;
  // Its rectangle, none when it was not drawn.
  std::optional<ImRect> ItemRect(const std::string& label, const std::string& window = "") const;
  // The ImGui window named `name` (nullptr when none was ever begun), and
  // whether the last frame drew it (and showed it: a window that sizes
  // itself to its content is hidden in its first frame).
  static ImGuiWindow* Window(const std::string& name);
  static bool WindowShown(const std::string& name);
  // The popup names open now, innermost last (names of their windows).
  static std::vector<std::string> OpenPopups();

  PhotoEngine& engine() { return engine_; }
  const ScreenOptions& options() const { return options_; }
  // How many frames failed the stack check (each failure is also reported).
  int StackFailures() const { return stackFailures_; }

 private:
  void OnItem(ImGuiID id, const char* label, const ImRect& rect) override;
  void BeginFrame();
  void EndFrame();
  void CheckStacks();

  PhotoEngine& engine_;
  ScreenOptions options_;
  std::function<void()> screen_;
  ImGuiContext* context_ = nullptr;
  std::atomic<std::int64_t> nowNs_{1'000'000'000};
  std::int64_t lastFrameNs_ = 0;
  std::chrono::nanoseconds frameStep_;
  ImVec2 mouse_{-1, -1};
  bool buttons_[5] = {};
  float wheel_ = 0, wheelH_ = 0;
  std::set<SDL_Scancode> keys_;
  std::string text_;
  std::vector<Item> items_, lastItems_;
  int stackFailures_ = 0;
};

}  // namespace tarsel::test
