// The smallest window (1280 × 720) on desktops of 96, 144 and 192 DPI: the
// UI scale goes no higher than lets the layout fit, so every control stays
// whole and clear of its neighbours, and the photo keeps its room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/photo_creator.h"
#include "test_support/screen_harness.h"

namespace tarsel {
namespace {

// The tool with a photo open as the window shows it, and the frame's
// processing decision left out.
class LayoutEngine : public PhotoCreator {
 public:
  LayoutEngine() : PhotoCreator(true) {}
  void StartProcessingThread(bool) override {}
  void OpenImage(const std::filesystem::path& path) override { currentPath.Set(path); }
};

void OpenPhoto(PhotoEngine& engine) {
  OwnedImage& photo = engine.imageHandler.image;
  ASSERT_TRUE(photo.Allocate(600, 400, 3));
  std::fill(photo.data, photo.data + photo.PixelCount() * 3, 0.5f);
  ASSERT_TRUE(engine.SetDisplayImage(photo));
  engine.errorQueue.Take();  // no portrait-scale model here
  engine.RefreshView();
  engine.processingRunning = false;
}

// Three listed photos with their thumbnails, as the batch-preview thread
// leaves them.
void ListBatch(PhotoEngine& engine) {
  const std::vector<float> pixels(198 * 132 * 4, 0.5f);
  for (const char* name : {"/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg"}) {
    engine.AddBatchFile(name);
    BatchImage& entry = *engine.batchQueue.EntryAt(engine.batchQueue.Size() - 1);
    entry.thumbWidth = 198;
    entry.thumbHeight = 132;
    engine.UploadTexture8(pixels.data(), entry.thumbnail, 198, 132);
  }
  engine.batchQueue.state = BatchState::kListed;
}

ImRect ItemOf(const test::ScreenHarness& ui, const std::string& label) {
  const auto rect = ui.ItemRect(label);
  EXPECT_TRUE(rect.has_value()) << label;
  return rect.value_or(ImRect());
}

float ViewHeight() {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (std::string(window->Name).rfind("##MainWindow/Images", 0) == 0) return window->Size.y;
  }
  return 0;
}

class LayoutFit : public ::testing::TestWithParam<double> {};

TEST_P(LayoutFit, TheEditorsToolsStayAboveTheBarsAndTheLastRowKeepsItsGaps) {
  LayoutEngine engine;
  test::ScreenHarness ui(engine, {.dpi = GetParam()});
  OpenPhoto(engine);
  engine.maskTool = kMaskToolBrush;  // the brush size slider shows too
  ui.Frames(3);
  const float barTop = 720.0f - 2.0f * static_cast<float>(engine.bottomBarHeight);
  for (const char* tool : {"##Original", "##zoom", "##brush", "##eraser", "##BrushSize", "##swap"}) {
    const ImRect rect = ItemOf(ui, tool);
    EXPECT_GE(rect.Min.y, 0) << tool;
    EXPECT_LE(rect.Max.y, barTop) << tool;
  }
  const ImRect lastScale = ItemOf(ui, "##face3");
  const ImRect notHappy = ItemOf(ui, "Not happy?##button");
  EXPECT_LT(lastScale.Max.x + ImGui::GetStyle().ItemSpacing.x, notHappy.Min.x);
  EXPECT_LE(ItemOf(ui, "##as").Max.x, 1280);
  EXPECT_EQ(ui.StackFailures(), 0);
}

TEST_P(LayoutFit, WithABatchListedThePhotoKeepsHalfTheWindow) {
  LayoutEngine engine;
  test::ScreenHarness ui(engine, {.dpi = GetParam()});
  ListBatch(engine);
  OpenPhoto(engine);
  ui.Frames(3);
  EXPECT_GE(ViewHeight(), 360);
  const ImRect lastScale = ItemOf(ui, "##face3");
  EXPECT_LT(lastScale.Max.x + ImGui::GetStyle().ItemSpacing.x, ItemOf(ui, " Clear List ").Min.x);
  EXPECT_LE(ItemOf(ui, " Start ").Max.x, 1280);
  EXPECT_LE(ItemOf(ui, "##plus").Max.y, 720.0f - static_cast<float>(engine.bottomBarHeight));
}

TEST_P(LayoutFit, TheBatchPromptStaysAboveTheBars) {
  LayoutEngine engine;
  test::ScreenHarness ui(engine, {.dpi = GetParam()});
  ListBatch(engine);
  engine.RefreshView();
  ui.Frames(3);
  const float barsTop = 720.0f - static_cast<float>(engine.batchStripHeight) - 2.0f * engine.bottomBarHeight;
  const ImRect icon = ItemOf(ui, "##batch icon");
  const ImRect prompt = ItemOf(ui, "##batch prompt");
  const ImRect start = ItemOf(ui, " Start Processing ");
  EXPECT_GE(icon.Min.y, 0);
  // Icon, line and button one under the other with room between them.
  EXPECT_GE(prompt.Min.y - icon.Max.y, 12);
  EXPECT_GE(start.Min.y - prompt.Max.y, 12);
  EXPECT_LE(start.Max.y, barsTop);
}

INSTANTIATE_TEST_SUITE_P(Dpi, LayoutFit, ::testing::Values(96.0, 144.0, 192.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace tarsel
