// What changes the window's picture outside its own frames asks for a frame,
// so that the window, waiting for events at rest, shows it at once.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

TEST(RedrawRequest, EveryChangeMadeOutsideAFrameAsksForOne) {
  PhotoEngine engine;
  engine.textureUploadsEnabled = true;
  const std::vector<float> pixel = {0.5f, 0.5f, 0.5f, 1.0f};
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"an error", [&] { engine.ReportError("Title", "text"); }},
      {"a toast", [&] { engine.ShowToast(1000, kToastInfo, "text", ""); }},
      {"a new texture", [&] { engine.UploadTexture(pixel.data(), engine.processedTexture, 1, 1); }},
      {"a progress text", [&] { engine.SetStatusText("Batching in process: 1/2"); }},
  };
  ASSERT_FALSE(engine.redrawRequests.Take());
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(engine.redrawRequests.Take()) << c.name;
  }
  engine.errorQueue.Take();
}

}  // namespace
}  // namespace tarsel
