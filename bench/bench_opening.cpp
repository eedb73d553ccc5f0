// Opening photos, measured on the GUI thread in the headless harness:
//  - one frame of the start screen (new frame to render, then the deferred
//    actions, as the frame loop runs them) while the file dialog is open
//    (a stand-in zenity that keeps choosing) beside the same frame without
//    it: the window must keep its frame rate, at most twice the frame time;
//  - a drop of 1,000 files, from SDL's first drop event to the drop handler's
//    return (the list built, the thumbnails' thread started): at most 16 ms.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/photo_engine.h"
#include "test_support/fake_desktop.h"
#include "test_support/screen_harness.h"
#include "ui/dropped_items.h"

namespace tarsel {
namespace {

class BenchEngine : public PhotoEngine {
 public:
  BenchEngine() { standalone = true; }
  // The thumbnails' thread works beside the GUI thread; it is not measured.
  bool LoadThumbnail(BatchImage&, int) override { return true; }
};

void BM_StartScreenFrame(benchmark::State& state) {
  const bool dialogOpen = state.range(0) != 0;
  test::FakeDesktop desktop;
  desktop.HoldDialogOpen(true);
  BenchEngine engine;
  test::ScreenHarness ui(engine);
  if (dialogOpen) {
    engine.ShowOpenImagesDialog();
    if (!engine.fileDialog.IsOpen()) state.SkipWithError("the dialog did not start");
  }
  ui.Frames(3);
  for (auto _ : state) {
    ui.Frame();
    engine.ProcessPendingActions();
  }
  if (engine.fileDialog.IsOpen() != dialogOpen) state.SkipWithError("the dialog changed state");
  state.SetLabel(dialogOpen ? "file dialog open" : "no dialog");
}
BENCHMARK(BM_StartScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DropOfFiles(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchEngine engine;
  DropCollector drops;
  SDL_Event event{};
  for (auto _ : state) {
    state.PauseTiming();
    engine.batchControl.Clear();
    state.ResumeTiming();
    event.type = SDL_DROPBEGIN;
    event.drop.file = nullptr;
    drops.Take(engine, event);
    for (int i = 0; i < count; ++i) {
      event.type = SDL_DROPFILE;
      event.drop.file = SDL_strdup(("/home/user/Pictures/2024 holiday/IMG_" + std::to_string(10000 + i) + ".JPG").c_str());
      drops.Take(engine, event);
    }
    event.type = SDL_DROPCOMPLETE;
    event.drop.file = nullptr;
    drops.Take(engine, event);
  }
  if (engine.batchQueue.Size() != static_cast<std::size_t>(count)) state.SkipWithError("not every file was listed");
}
BENCHMARK(BM_DropOfFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarsel
