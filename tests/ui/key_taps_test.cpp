// Key releases held back to the next frame, so that a key pressed and
// released between two frames is seen down by one of them.
#include "ui/key_taps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarsel {
namespace {

SDL_Event Key(Uint32 type, SDL_Scancode key) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = key;
  return event;
}

// Runs batches of events (one string per frame: "dA" key A down, "uA" up;
// keys A, B) and writes what reaches ImGui in each batch, the same way.
std::vector<std::string> Deliver(const std::vector<std::vector<std::string>>& batches) {
  KeyTaps taps;
  std::vector<std::string> seen;
  auto name = [](const SDL_Event& e) {
    return std::string(e.type == SDL_KEYDOWN ? "d" : "u") + (e.key.keysym.scancode == SDL_SCANCODE_A ? "A" : "B");
  };
  for (const auto& batch : batches) {
    std::string delivered;
    for (const SDL_Event& release : taps.TakeReady()) delivered += name(release) + " ";
    for (const std::string& code : batch) {
      const SDL_Event event = Key(code[0] == 'd' ? SDL_KEYDOWN : SDL_KEYUP,
                                  code[1] == 'A' ? SDL_SCANCODE_A : SDL_SCANCODE_B);
      if (!taps.HoldsBack(event)) delivered += code + " ";
    }
    taps.FrameStarted();
    seen.push_back(delivered);
  }
  return seen;
}

TEST(KeyTaps, AReleaseInThePressesBatchWaitsForTheNextFrame) {
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> delivered;
  } cases[] = {
      {"tap within one frame", {{"dA", "uA"}, {}}, {"dA ", "uA "}},
      {"press and release in separate frames", {{"dA"}, {"uA"}}, {"dA ", "uA "}},
      {"tap, then the next event", {{"dA", "uA"}, {"dB"}}, {"dA ", "uA dB "}},
      {"two keys, one tapped", {{"dB"}, {"dA", "uA", "uB"}, {}}, {"dB ", "dA uB ", "uA "}},
      {"a double tap within one frame", {{"dA", "uA", "dA", "uA"}, {}}, {"dA dA ", "uA uA "}},
      {"a release without a press", {{"uA"}}, {"uA "}},
  };
  for (const auto& c : cases) EXPECT_EQ(Deliver(c.batches), c.delivered) << c.name;
}

}  // namespace
}  // namespace tarsel
