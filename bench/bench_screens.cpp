// The screen kit's costs on the GUI thread, measured in the headless harness
// (no graphics context, so the figures are the program's CPU work alone):
// one whole frame of the main window (new frame to render) with ten toasts
// on screen, at 96 and 144 DPI; the same with a batch of 50, 500 and 5000
// photos in the strip; and building the font atlas (three text fonts and the
// icon font) at 144 DPI.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "engine/photo_engine.h"
#include "test_support/screen_harness.h"

namespace tarsel {
namespace {

void BM_MainWindowFrameWithTenToasts(benchmark::State& state) {
  PhotoEngine engine;
  test::ScreenHarness ui(engine, {.dpi = static_cast<double>(state.range(0))});
  for (int i = 0; i < 10; ++i) {
    engine.ShowToast(36'000'000, i % 5, "Message number " + std::to_string(i) + " of the batch, with some words",
                     i % 2 ? "Title" : "");
  }
  ui.Frames(3);  // past the first frames, in which new windows are measured
  for (auto _ : state) ui.Frame();
  if (engine.toasts.Snapshot().size() != 10) state.SkipWithError("the toasts did not stay");
}
BENCHMARK(BM_MainWindowFrameWithTenToasts)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

// The strip draws one card per listed photo, each with its thumbnail, delete
// button and name, in a row that scrolls sideways.
void BM_MainWindowFrameWithBatchStrip(benchmark::State& state) {
  PhotoEngine engine;
  engine.standalone = true;
  test::ScreenHarness ui(engine);
  const std::vector<float> pixels(198 * 132 * 4, 0.5f);
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    engine.AddBatchFile("/photos/photo" + std::to_string(i) + ".jpg");
    BatchImage& entry = *engine.batchQueue.EntryAt(static_cast<std::size_t>(i));
    entry.thumbWidth = i % 3 ? 198 : 88;
    entry.thumbHeight = 132;
    engine.UploadTexture8(pixels.data(), entry.thumbnail, entry.thumbWidth, 132);
    entry.state = i % 4 == 0 ? kEntrySaved : kEntryWaiting;
  }
  engine.batchQueue.state = BatchState::kListed;
  engine.RefreshView();
  ui.Frames(3);
  for (auto _ : state) ui.Frame();
  state.counters["cards"] = count;
}
BENCHMARK(BM_MainWindowFrameWithBatchStrip)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_FontAtlasAt144Dpi(benchmark::State& state) {
  for (auto _ : state) {
    PhotoEngine engine;
    ImGuiContext* context = ImGui::CreateContext();
    engine.LoadUiResourcesAtDpi(144);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    benchmark::DoNotOptimize(pixels);
    state.counters["atlas_px"] = static_cast<double>(width) * height;
    ImGui::DestroyContext(context);
  }
}
BENCHMARK(BM_FontAtlasAt144Dpi)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarsel
