// "Send photo" of the "Not happy?" dialog: how long the GUI thread stalls on a
// 24-megapixel photo (the size check, the 8-bit copy and the thread's start),
// and how long destroying the engine takes while an upload hangs on a
// service that never answers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/photo_creator.h"
#include "imagefiles/parallel_rows.h"
#include "online/submission_photo.h"
#include "test_support/scoped_environment.h"
#include "test_support/submission_service.h"

namespace tarsel {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void LoadPhoto(PhotoEngine& engine, int width, int height, int channels) {
  ImageBuffer& photo = engine.imageHandler.image;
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
