// Key events between frames as ImGui sees them: a key pressed and released
// between two frames is seen down by one of them, a shortcut keeps its Ctrl
// however quickly both keys are let go, and keys keep their order.
#include "ui/key_taps.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace tarsel {
namespace {

// Runs batches of events through the taps into a real ImGui context, as the
// frame loop does (one string per batch: "dA" key A down, "uA" up; keys A, B
// and C for Left Ctrl, each event with the modifiers SDL gives it), and
// writes what each frame sees: the keys down, and "+ctrl" when ImGui counts
// Ctrl as held.
std::vector<std::string> FramesSeen(const std::vector<std::vector<std::string>>& batches) {
  ImGuiContext* context = ImGui::CreateContext();
  KeyTaps taps;
  std::vector<std::string> frames;
  Uint16 modifiers = KMOD_NONE;  // as SDL keeps them while it queues the events
  auto give = [&](const SDL_Event& event) {
    if (!taps.HoldsBack(event)) PassEventToImGui(event);
  };
  const SDL_Scancode keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_LCTRL};
  for (const auto& batch : batches) {
    for (const SDL_Event& waiting : taps.TakeReady()) give(waiting);
    for (const std::string& code : batch) {
      SDL_Event event{};
      event.type = code[0] == 'd' ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.keysym.scancode = keys[code[1] - 'A'];
      if (code[1] == 'C') modifiers = code[0] == 'd' ? KMOD_LCTRL : KMOD_NONE;
      event.key.keysym.mod = modifiers;
      give(event);
    }
    std::string seen;
    for (const char* key : {"A", "B"}) {
      if (ImGui::GetIO().KeysDown[keys[key[0] - 'A']]) seen += key;
    }
    if (ImGui::GetIO().KeyCtrl) seen += "+ctrl";
    frames.push_back(seen);
    taps.FrameStarted();
  }
  ImGui::DestroyContext(context);
  return frames;
}

TEST(KeyTaps, EachKeyChangesOncePerFrameAndTheKeysKeepTheirOrder) {
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> frames;
  } cases[] = {
      {"tap within one frame", {{"dA", "uA"}, {}}, {"A", ""}},
      {"press and release in separate frames", {{"dA"}, {"uA"}}, {"A", ""}},
      {"tap, then the next key", {{"dA", "uA"}, {"dB"}}, {"A", "B"}},
      {"a key held, another tapped, both let go", {{"dB"}, {"dA", "uA", "uB"}, {}}, {"B", "AB", ""}},
      {"a double tap within one frame", {{"dA", "uA", "dA", "uA"}, {}, {}, {}}, {"A", "", "A", ""}},
      {"key repeats while held", {{"dA"}, {"dA", "dA", "dA"}, {"uA"}}, {"A", "A", ""}},
      {"a release without a press", {{"uA"}}, {""}},
      {"Ctrl+A within one frame", {{"dC", "dA", "uA", "uC"}, {}}, {"A+ctrl", ""}},
      {"Ctrl held, A tapped and Ctrl let go at once", {{"dC"}, {"dA", "uA", "uC"}, {}}, {"+ctrl", "A+ctrl", ""}},
      {"A tapped just after Ctrl was let go", {{"dC"}, {"uC", "dA", "uA"}, {}}, {"+ctrl", "A", ""}},
      // A desktop's quick chord lets Ctrl go first, in the batch of A's press.
      {"Ctrl let go before the key it went with", {{"dC"}, {"dA", "uC", "uA"}, {}}, {"+ctrl", "A+ctrl", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(FramesSeen(c.batches), c.frames) << c.name;
}

}  // namespace
}  // namespace tarsel
