// What the frame loop does with the desktop's events before ImGui sees
// them: input held back while the file dialog is open, the pointer's
// position taken from the events, and the items of a drop collected into one
// list.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/photo_engine.h"
#include "test_support/screen_harness.h"
#include "ui/dropped_items.h"
#include "ui/held_input.h"
#include "ui/pointer_from_events.h"

namespace tarsel {
namespace {

SDL_Event EventOfType(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

SDL_Event Motion(Uint32 window, int x, int y) {
  SDL_Event event = EventOfType(SDL_MOUSEMOTION);
  event.motion.windowID = window;
  event.motion.x = x, event.motion.y = y;
  return event;
}

SDL_Event Crossing(Uint32 window, SDL_WindowEventID what) {
  SDL_Event event = EventOfType(SDL_WINDOWEVENT);
  event.window.windowID = window;
  event.window.event = what;
  return event;
}

// The back end's answer (here a stale 5, 5, as the desktop's global pointer
// state is while the window holds the pointer) gives way to the events'
// position over the window and while a button is held, also outside it.
TEST(PointerFromEvents, TheEventsPositionWhereTheyKnowIt) {
  constexpr Uint32 kWindow = 7, kOther = 8;
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    bool buttonDown;
    ImVec2 expected;
  };
  const Case cases[] = {
      {"no event yet", {Crossing(kWindow, SDL_WINDOWEVENT_ENTER)}, false, {5, 5}},
      {"over the window", {Crossing(kWindow, SDL_WINDOWEVENT_ENTER), Motion(kWindow, 40, 30)}, false, {40, 30}},
      {"dragged", {Crossing(kWindow, SDL_WINDOWEVENT_ENTER), Motion(kWindow, 40, 30), Motion(kWindow, 90, 31)}, true,
       {90, 31}},
      {"dragged out of the window",
       {Crossing(kWindow, SDL_WINDOWEVENT_ENTER), Motion(kWindow, 40, 30), Crossing(kWindow, SDL_WINDOWEVENT_LEAVE),
        Motion(kWindow, -20, 31)},
       true, {-20, 31}},
      {"left without a button", {Crossing(kWindow, SDL_WINDOWEVENT_ENTER), Motion(kWindow, 40, 30),
                                  Crossing(kWindow, SDL_WINDOWEVENT_LEAVE)}, false, {5, 5}},
      {"another window's motion",
       {Crossing(kWindow, SDL_WINDOWEVENT_ENTER), Motion(kWindow, 40, 30), Motion(kOther, 300, 300)}, false, {40, 30}},
  };
  PhotoEngine engine;
  test::ScreenHarness ui(engine);  // for its ImGui context
  for (const Case& c : cases) {
    PointerFromEvents pointer(kWindow);
    for (const SDL_Event& event : c.events) pointer.Follow(event);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(5, 5);
    io.MouseDown[0] = c.buttonDown;
    pointer.ApplyTo(io);
    EXPECT_EQ(io.MousePos.x, c.expected.x) << c.name;
    EXPECT_EQ(io.MousePos.y, c.expected.y) << c.name;
    io.MouseDown[0] = false;
  }
}

TEST(HeldInput, NothingReachesImGuiAndNothingStaysDown) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine);  // for its ImGui context
  ImGuiIO& io = ImGui::GetIO();
  HeldInput held;
  for (const Uint32 type : {SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_WINDOWEVENT}) {
    EXPECT_FALSE(held.HoldsBack(EventOfType(type))) << type;
  }

  // A key and a button down as the dialog opens are forgotten.
  io.KeysDown[SDL_SCANCODE_LALT] = true;
  io.KeyAlt = true;
  io.MouseDown[0] = true;
  io.AddInputCharactersUTF8("x");
  held.Follow(true);
  EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_LALT]);
  EXPECT_FALSE(io.KeyAlt);
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_TRUE(io.InputQueueCharacters.empty());

  const Uint32 heldBack[] = {SDL_KEYDOWN,         SDL_KEYUP,         SDL_TEXTINPUT,  SDL_TEXTEDITING,
                             SDL_MOUSEMOTION,     SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL};
  for (const Uint32 type : heldBack) EXPECT_TRUE(held.HoldsBack(EventOfType(type))) << type;
  // The window still answers the desktop.
  for (const Uint32 type : {SDL_WINDOWEVENT, SDL_QUIT, SDL_DROPFILE, SDL_DISPLAYEVENT}) {
    EXPECT_FALSE(held.HoldsBack(EventOfType(type))) << type;
  }

  // The back end reads the mouse from SDL itself: masked after it.
  io.MousePos = ImVec2(100, 100);
  io.MouseDown[1] = true;
  io.MouseWheel = 2;
  held.MaskBackendInput();
  EXPECT_EQ(io.MousePos.x, -FLT_MAX);
  EXPECT_FALSE(io.MouseDown[1]);
  EXPECT_EQ(io.MouseWheel, 0);

  // Whatever was down when the dialog closes is forgotten too.
  io.KeysDown[SDL_SCANCODE_RETURN] = true;
  io.MouseDown[0] = true;
  held.Follow(false);
  EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_RETURN]);
  EXPECT_FALSE(io.MouseDown[0]);
  EXPECT_FALSE(held.HoldsBack(EventOfType(SDL_KEYDOWN)));
  io.MousePos = ImVec2(5, 5);
  held.MaskBackendInput();
  EXPECT_EQ(io.MousePos.x, 5);  // no longer masked
}

class CountingEngine : public PhotoEngine {
 public:
  CountingEngine() { standalone = true; }
  void OpenImage(const std::filesystem::path& path) override { opened.push_back(path); }
  bool LoadThumbnail(BatchImage&, int) override { return true; }
  std::vector<std::filesystem::path> opened;
};

SDL_Event DropEvent(Uint32 type, const char* text) {
  SDL_Event event = EventOfType(type);
  event.drop.file = text != nullptr ? SDL_strdup(text) : nullptr;
  return event;
}

TEST(DropCollector, AWholeDropIsHandedOverOnceAtItsEnd) {
  CountingEngine engine;
  DropCollector drops;
  EXPECT_TRUE(drops.Take(engine, DropEvent(SDL_DROPBEGIN, nullptr)));
  EXPECT_TRUE(drops.Take(engine, DropEvent(SDL_DROPFILE, "/photos/one.jpg")));
  EXPECT_TRUE(drops.Take(engine, DropEvent(SDL_DROPTEXT, "some text")));  // ignored, freed
  // Alone, the first item would have been opened.
  EXPECT_TRUE(engine.opened.empty());
  EXPECT_TRUE(engine.batchQueue.Empty());
  EXPECT_TRUE(drops.Take(engine, DropEvent(SDL_DROPFILE, "/photos/two.jpg")));
  EXPECT_TRUE(drops.Take(engine, DropEvent(SDL_DROPCOMPLETE, nullptr)));
  EXPECT_EQ(engine.batchQueue.Size(), 2u);
  EXPECT_TRUE(engine.opened.empty());

  // The next drop starts afresh: one item is opened.
  engine.batchControl.Clear();
  drops.Take(engine, DropEvent(SDL_DROPBEGIN, nullptr));
  drops.Take(engine, DropEvent(SDL_DROPFILE, "/photos/three.jpg"));
  drops.Take(engine, DropEvent(SDL_DROPCOMPLETE, nullptr));
  EXPECT_EQ(engine.opened, std::vector<std::filesystem::path>{"/photos/three.jpg"});

  EXPECT_FALSE(drops.Take(engine, EventOfType(SDL_KEYDOWN)));
}

}  // namespace
}  // namespace tarsel
