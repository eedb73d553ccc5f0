// The window while a 24-megapixel result is saved: how long the GUI thread's
// frames take (the headless harness's whole frame, without the graphics
// driver's share) while "Save" writes a JPEG, when "Cancel" is clicked in the
// progress dialog while that save writes it (and how long the cancel takes),
// and while the batch thread writes a 16-bit TIFF, and how long that stop
// takes to finish. Frames are paced at 60 a second, as the
// window paces them; the figures are the longest frame of each run.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "bench_photo_files.h"
#include "test_support/test_environment.h"
#include "test_support/window_test_engine.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const fs::path& Folder() {
  static const test::ScratchFolder folder("bench-window-save");
  return folder.path();
}

// A photo-like 24-megapixel JPEG, and the same picture as a 16-bit TIFF.
const fs::path& Jpeg() {
  static const fs::path path = [] {
    const fs::path file = Folder() / "photo.jpg";
    bench::WritePhotoLikeJpeg(file, kWidth, kHeight);
    return file;
  }();
  return path;
}

fs::path Tiff16(const std::string& name) {
  const fs::path file = Folder() / name;
  if (fs::exists(file)) return file;
  FIBITMAP* eight = FreeImage_Load(FIF_JPEG, Jpeg().c_str(), 0);
  FIBITMAP* sixteen = eight != nullptr ? FreeImage_ConvertToType(eight, FIT_RGB16) : nullptr;
  if (sixteen == nullptr || !FreeImage_Save(FIF_TIFF, sixteen, file.c_str(), TIFF_DEFAULT)) std::abort();
  FreeImage_Unload(sixteen);
  FreeImage_Unload(eight);
  return file;
}

// Frames at 60 a second until `done`; the longest one in milliseconds.
double LongestFrameUntil(test::ScreenHarness& ui, const std::function<bool()>& done) {
  double longest = 0;
  while (!done()) {
    const auto start = Clock::now();
    ui.Frame();
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    longest = std::max(longest, took.count());
    std::this_thread::sleep_for(std::chrono::microseconds(16667) - std::min(took, std::chrono::duration<double, std::milli>(16.667)));
  }
  return longest;
}

// The 24-megapixel JPEG open and retouched in the window, drawn as the frame
// loop draws it, ready for "Save".
void ShowTheRetouchedPhoto(test::WindowTestEngine& engine, test::ScreenHarness& ui) {
  if (!engine.LoadImageFile(Jpeg())) std::abort();
  engine.RefreshView();
  engine.processingRunning = false;
  test::DrawAsFrameLoop(ui);
  ui.Frames(2);
}

// "Save" of the open photo: from the click to the file written.
void BM_FramesWhileSaving(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(Folder() / "photo_retouched.jpg");
    test::WindowTestEngine engine;
    test::ScreenHarness ui(engine);
    ShowTheRetouchedPhoto(engine, ui);
    state.ResumeTiming();
    if (!ui.Click("Save")) std::abort();
    longest = std::max(longest, LongestFrameUntil(ui, [&] { return !engine.saveSession.request.confirmed; }));
    state.PauseTiming();
    if (!engine.lastSaveSucceeded) state.SkipWithError(engine.errorQueue.Peek().text.c_str());
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_FramesWhileSaving)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct CancelTiming {
  double longestFrameMs = 0;
  double untilEndedMs = 0;
};

// Draws frames until the save is about to encode and write its file, then
// clicks the progress dialog's "Cancel" and times the frames until `ended`.
// The timing of `state` runs from the click on.
CancelTiming CancelOnceWriting(benchmark::State& state, test::ScreenHarness& ui, test::WindowTestEngine& engine,
                               const std::function<bool()>& ended) {
  LongestFrameUntil(ui, [&] { return engine.saveSession.request.step.load() == kSaveReadyToFinish; });
  state.ResumeTiming();
  const auto click = Clock::now();
  if (!ui.Click("Cancel", "Progress###progress")) std::abort();
  CancelTiming timing;
  timing.longestFrameMs = LongestFrameUntil(ui, ended);
  timing.untilEndedMs = std::chrono::duration<double, std::milli>(Clock::now() - click).count();
  return timing;
}

// "Cancel" of the window's own save while it encodes and writes the JPEG:
// the frames from the click until the save has ended, nothing written, and
// how long that took.
void BM_FramesWhileCancellingASave(benchmark::State& state) {
  double longest = 0, cancelMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path result = Folder() / "photo_retouched.jpg";
    fs::remove(result);
    test::WindowTestEngine engine;
    test::ScreenHarness ui(engine);
    ShowTheRetouchedPhoto(engine, ui);
    if (!ui.Click("Save")) std::abort();
    const CancelTiming timing = CancelOnceWriting(state, ui, engine, [&] { return !engine.saveSession.UnderWay(); });
    longest = std::max(longest, timing.longestFrameMs);
    cancelMs = std::max(cancelMs, timing.untilEndedMs);
    state.PauseTiming();
    if (fs::exists(result) || !engine.HasImage()) state.SkipWithError("the save was not cancelled alone");
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["cancel_ms"] = cancelMs;
}
BENCHMARK(BM_FramesWhileCancellingASave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// "Cancel" while the batch thread writes the first photo's 16-bit TIFF: the
// frames from the click until the stop has finished, and how long it took.
void BM_FramesWhileCancellingABatchSave(benchmark::State& state) {
  double longest = 0, stopMs = 0;
  const std::vector<fs::path> photos{Tiff16("a.tif"), Tiff16("b.tif")};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Folder() / "Retouched");
    test::WindowTestEngine engine;
    test::ScreenHarness ui(engine);
    engine.RefreshView();
    if (!engine.OpenFileList(photos)) std::abort();
    engine.batchQueue.previewThread.join();
    test::DrawAsFrameLoop(ui);
    ui.Frame();
    ui.ClickAt(ui.ItemRect("##image_rounded0")->GetCenter());
    ui.Frame();
    if (!ui.Click(" Start ")) std::abort();
    const CancelTiming timing = CancelOnceWriting(state, ui, engine, [&] { return !engine.stop.InProgress(); });
    longest = std::max(longest, timing.longestFrameMs);
    stopMs = std::max(stopMs, timing.untilEndedMs);
    state.PauseTiming();
    engine.batchQueue.Clear();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["stop_ms"] = stopMs;
}
BENCHMARK(BM_FramesWhileCancellingABatchSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tarsel
