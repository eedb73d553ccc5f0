// The screen kit's costs on the GUI thread, measured in the headless harness
// (no graphics context, so the figures are the program's CPU work alone):
// one whole frame of the main window (new frame to render) with ten toasts
// on screen, at 96 and 144 DPI; and building the font atlas (three text
// fonts and the icon font) at 144 DPI.
#include <benchmark/benchmark.h>

#include <imgui.h>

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
