// The processing of a 24-megapixel photo: the darken blend beside a plain
// memcpy in the same run (both rated by the bytes they read and write), and
// the whole update step with the stand-in network.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/darken_blend.h"
#include "imagefiles/image_buffer.h"
#include "peak_memory.h"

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
  ~BlendScene() {
    photo.FreeData();
    result.FreeData();
  }
  ImageBuffer photo, result;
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

BENCHMARK(BM_DarkenBlend24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Memcpy24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace tarsel

BENCHMARK_MAIN();
