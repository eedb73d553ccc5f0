// The processing of a 24-megapixel photo: the darken blend beside a plain
// memcpy in the same run (both rated by the bytes they read and write), and
// the whole update step with the stand-in network.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/photo_creator.h"
#include "imagefiles/xmp_toolkit.h"
#include "peak_memory.h"
#include "pixels/blended_picture.h"
#include "pixels/darken_blend.h"
#include "pixels/display_image.h"
#include "pixels/image_buffer.h"
#include "pixels/strength_planes.h"

namespace tarsel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// The blend's inputs at 24 megapixels with photo-like values, made once.
struct BlendScene {
  BlendScene() : network(kPixels * 4), mask(kPixels) {
    if (!photo.Allocate(kWidth, kHeight, 3) || !result.Allocate(kWidth, kHeight, 3)) std::abort();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (std::int64_t i = 0; i < kPixels * 3; ++i) photo.data[i] = value(random);
    for (float& v : network) v = value(random);
    for (std::uint8_t& m : mask) m = static_cast<std::uint8_t>(random() & 0xFF);
  }
  OwnedImage photo, result;
  std::vector<float> network;
  std::vector<std::uint8_t> mask;
};

BlendScene& Scene() {
  static BlendScene scene;
  return scene;
}

// Read: network RGBA, photo RGB and the mask byte; written: the result RGB.
constexpr std::int64_t kBlendBytesPerPixel = 4 * 4 + 3 * 4 + 1 + 3 * 4;

void BM_DarkenBlend24MP(benchmark::State& state) {
  BlendScene& scene = Scene();
  for (auto _ : state) {
    StartBlendWorkers(scene.network.data(), scene.photo, scene.result, scene.mask.data(), 0.7f, 4);
    benchmark::DoNotOptimize(scene.result.data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * kBlendBytesPerPixel);
}

// The processed view's 8-bit picture at the display size (3000 × 2000), and
// the blend of the scene that makes it.
struct ScenePicture {
  ScenePicture()
      : size(ComputeDisplaySize(kWidth, kHeight)),
        bytes(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4) {}
  ViewPicture View() { return {bytes.data(), size.width, size.height}; }
  static DarkenBlendInputs Blend(const BlendScene& scene) {
    return {scene.network.data(), 4, nullptr, nullptr, scene.mask.data(), 0.7f};
  }
  DisplaySize size;
  std::vector<std::uint8_t> bytes;
};

// The blend of the result together with the processed view's picture, on as
// many threads as the first argument; with the second, the strength planes
// are filled as well (the first blend after the mask or the network output
// changed). Rated by the blend's bytes.
void BM_BlendIntoPicture24MP(benchmark::State& state) {
  BlendScene& scene = Scene();
  ScenePicture picture;
  StrengthPlanes planes;
  if (state.range(1) != 0 && !planes.Allocate(picture.size.width, picture.size.height)) std::abort();
  for (auto _ : state) {
    BlendIntoPicture(ScenePicture::Blend(scene), scene.photo, scene.result, {}, picture.View(),
                     static_cast<int>(state.range(0)), state.range(1) != 0 ? &planes : nullptr);
    benchmark::DoNotOptimize(picture.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * kBlendBytesPerPixel);
}

// The picture of a strength change from the strength planes (10 threads):
// each picture pixel reads its two planes' 24 bytes.
void BM_PictureFromStrengthPlanes24MP(benchmark::State& state) {
  BlendScene& scene = Scene();
  ScenePicture picture;
  StrengthPlanes planes;
  if (!planes.Allocate(picture.size.width, picture.size.height) ||
      !BlendIntoPicture(ScenePicture::Blend(scene), scene.photo, scene.result, {}, picture.View(), kPixelJobThreads,
                        &planes)) {
    std::abort();
  }
  for (auto _ : state) {
    PictureFromStrengthPlanes(planes, ScenePicture::Blend(scene), scene.photo, {}, picture.View());
    benchmark::DoNotOptimize(picture.bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{picture.size.width} * picture.size.height * (6 * 4 + 4));
}

// The photo's bytes copied into the result: read once, written once.
void BM_Memcpy24MP(benchmark::State& state) {
  BlendScene& scene = Scene();
  const std::size_t bytes = static_cast<std::size_t>(kPixels) * 3 * sizeof(float);
  for (auto _ : state) {
    std::memcpy(scene.result.data, scene.photo.data, bytes);
    benchmark::DoNotOptimize(scene.result.data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes) * 2);
}

// The tool with its libraries and models loaded and a photo-like 24-megapixel
// picture taken over as an opened photo would be; made once.
struct UpdateScene {
  UpdateScene() : engine(true) {
    if (!engine.Init(3) || !engine.LoadInferenceLibraries(nullptr, nullptr, 3) || !engine.LoadModels(3, false)) {
      std::fprintf(stderr, "%s\n", engine.errorQueue.Peek().text.c_str());
      std::abort();
    }
    residentBeforePhoto = bench::StatusKilobytes("VmRSS:");
    OwnedImage& photo = engine.imageHandler.image;
    if (!photo.Allocate(kWidth, kHeight, 3)) std::abort();
    // Skin-toned gradients with grain and a few small bright specks.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> grain(-0.02f, 0.02f);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        float* pixel = photo.data + (static_cast<std::int64_t>(y) * kWidth + x) * 3;
        const float shade = 0.6f + 0.3f * static_cast<float>(x) / kWidth;
        const bool speck = (x % 97) < 3 && (y % 89) < 3;
        pixel[0] = speck ? 1.0f : shade + grain(random);
        pixel[1] = speck ? 1.0f : shade * 0.75f + grain(random);
        pixel[2] = speck ? 1.0f : shade * 0.62f + grain(random);
      }
    }
    if (!engine.SetDisplayImage(photo)) std::abort();
    residentWithPhoto = bench::StatusKilobytes("VmRSS:");
  }
  PhotoCreator engine;
  std::int64_t residentBeforePhoto = 0;
  std::int64_t residentWithPhoto = 0;
};

// One whole update step: the tiled prediction with the stand-in network, the
// darken blend and the display image. Memory per photo pixel: held = the
// photo and the work images; peak = the most resident at once during a step,
// both above the process before the photo was loaded.
void BM_UpdateStep24MP(benchmark::State& state) {
  static UpdateScene scene;
  PhotoCreator& engine = scene.engine;
  double peakBytesPerPixel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine.predictor.resultValid = false;  // predict every time
    bench::ResetPeakResidentSize();
    state.ResumeTiming();
    if (!engine.UpdateImage(true, {}, true)) state.SkipWithError(engine.errorQueue.Peek().text.c_str());
    state.PauseTiming();
    const double peak = static_cast<double>(bench::StatusKilobytes("VmHWM:") - scene.residentBeforePhoto) * 1024.0;
    peakBytesPerPixel = std::max(peakBytesPerPixel, peak / static_cast<double>(kPixels));
    state.ResumeTiming();
  }
  state.counters["MP/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["held_B/px"] =
      static_cast<double>(scene.residentWithPhoto - scene.residentBeforePhoto) * 1024.0 / static_cast<double>(kPixels);
  state.counters["peak_B/px"] = peakBytesPerPixel;
}

BENCHMARK(BM_DarkenBlend24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendIntoPicture24MP)
    ->ArgNames({"threads", "planes"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({8, 0})
    ->Args({10, 0})
    ->Args({16, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_PictureFromStrengthPlanes24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Memcpy24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_UpdateStep24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tarsel
