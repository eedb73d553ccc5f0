// "Send photo" of the "Not happy?" dialog: how long the GUI thread stalls on a
// 24-megapixel photo (the size check, the 8-bit copy and the thread's start),
// alone and as the frame in which the button is released; a frame of the
// window with the dialog closed, open and sending; and how long destroying
// the engine takes while an upload hangs on a service that never answers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/photo_creator.h"
#include "online/submission_photo.h"
#include "pixels/parallel_rows.h"
#include "test_support/not_happy_dialog.h"
#include "test_support/scoped_environment.h"
#include "test_support/submission_service.h"
#include "test_support/window_test_engine.h"

namespace tarsel {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void LoadPhoto(PhotoEngine& engine, int width, int height, int channels) {
  OwnedImage& photo = engine.imageHandler.image;
  if (!photo.Allocate(width, height, channels)) std::abort();
  for (std::int64_t i = 0; i < photo.ValueCount(); ++i) photo.data[i] = static_cast<float>(i % 1021) / 1020.0f;
}

void WaitForSubmissionEnd(PhotoEngine& engine) {
  while (engine.submissionRunning) std::this_thread::sleep_for(1ms);
  for (std::thread& thread : engine.auxiliaryThreads) thread.join();
  engine.auxiliaryThreads.clear();
  engine.toasts.Clear();
}

// The GUI thread's share of "Send photo". The default build's host is never
// contacted, so the upload thread ends at once and only the stall is timed.
void SendPhotoStall24MP(benchmark::State& state) {
  test::ScopedEnvironment defaultHost;
  defaultHost.Set("TARSEL_PRODUCT_HOST", std::nullopt);
  PhotoCreator engine(true);
  LoadPhoto(engine, kWidth, kHeight, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!engine.StartPhotoSubmission()) state.SkipWithError("the submission did not start");
    state.PauseTiming();
    WaitForSubmissionEnd(engine);
    state.ResumeTiming();
  }
  state.counters["MB_copied"] = kWidth * kHeight * 3 / 1e6;
}
BENCHMARK(SendPhotoStall24MP)->ArgName("channels")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same stall as the user meets it: the frame in which "Send photo" is
// released, the dialog drawn around the start of the submission.
void SendPhotoPressFrame24MP(benchmark::State& state) {
  test::ScopedEnvironment defaultHost;
  defaultHost.Set("TARSEL_PRODUCT_HOST", std::nullopt);
  test::WindowTestEngine engine;
  LoadPhoto(engine, kWidth, kHeight, 3);
  test::ScreenHarness ui(engine);
  ui.Frames(3);
  for (auto _ : state) {
    state.PauseTiming();
    if (!test::OpenNotHappyDialog(ui)) state.SkipWithError("the dialog did not open");
    const auto button = ui.ItemRect("Send photo", test::kNotHappyDialog);
    if (!button) state.SkipWithError("no Send photo");
    ui.MoveMouse(button->GetCenter());
    ui.Frame();
    ui.MouseDown();
    ui.Frame();
    ui.MouseUp();
    state.ResumeTiming();
    ui.Frame();
    state.PauseTiming();
    if (engine.auxiliaryThreads.empty()) state.SkipWithError("the submission did not start");
    WaitForSubmissionEnd(engine);
    ui.Frames(2);  // the dialog closes after the upload's end
    state.ResumeTiming();
  }
}
BENCHMARK(SendPhotoPressFrame24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the main window with a photo in the editor and the dialog
// closed (0), open (1) or sending with the spinner turning (2).
void NotHappyDialogFrame(benchmark::State& state) {
  test::WindowTestEngine engine;
  LoadPhoto(engine, 640, 480, 3);
  test::ScreenHarness ui(engine);
  ui.Frames(3);
  if (state.range(0) >= 1 && !test::OpenNotHappyDialog(ui)) state.SkipWithError("the dialog did not open");
  // Held up by the benchmark, as an upload would hold it.
  if (state.range(0) == 2) engine.submissionRunning = true;
  ui.Frames(3);
  for (auto _ : state) ui.Frame();
  if (state.range(0) >= 1 && !test::NotHappyDialogOpen()) state.SkipWithError("the dialog closed");
  engine.submissionRunning = false;
}
BENCHMARK(NotHappyDialogFrame)->ArgName("dialog")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The copy alone, on one thread and on the engine's ten.
void CopyPhotoForSubmission24MP(benchmark::State& state) {
  PhotoCreator engine(true);
  LoadPhoto(engine, kWidth, kHeight, 3);
  for (auto _ : state) benchmark::DoNotOptimize(CopyPhotoForSubmission(engine.imageHandler.image, state.range(0)));
}
BENCHMARK(CopyPhotoForSubmission24MP)->ArgName("threads")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the copy: the photo's floats read and a byte written per value
// by plain copies on the same ten threads (the copy is memory-bound).
void ReadFloatsWriteBytesFloor24MP(benchmark::State& state) {
  PhotoCreator engine(true);
  LoadPhoto(engine, kWidth, kHeight, 3);
  const ImageBuffer& photo = engine.imageHandler.image;
  const std::int64_t values = photo.ValueCount();
  std::vector<float> floats(values);
  std::vector<std::uint8_t> bytes(values);
  for (auto _ : state) {
    RunRowSlices(values, 10, [&](std::int64_t begin, std::int64_t end) {
      std::memcpy(floats.data() + begin, photo.data + begin, (end - begin) * sizeof(float));
      std::memset(bytes.data() + begin, static_cast<int>(begin & 0xFF), end - begin);
    });
    benchmark::DoNotOptimize(floats.data());
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(ReadFloatsWriteBytesFloor24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's destruction while its upload waits for a service that took
// the photo and never answers: the closing program's wait.
void DestroyEngineDuringHangingUpload(benchmark::State& state) {
  test::LocalSubmissionService service;
  service.server.StaySilent();
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<PhotoCreator>(true);
    LoadPhoto(*engine, 640, 480, 3);
    service.server.ResetCounts();
    if (!engine->StartPhotoSubmission()) state.SkipWithError("the submission did not start");
    while (service.server.Requests() == 0) std::this_thread::sleep_for(1ms);
    // Well into the wait for the answer.
    std::this_thread::sleep_for(200ms);
    state.ResumeTiming();
    engine.reset();
  }
}
BENCHMARK(DestroyEngineDuringHangingUpload)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarsel
