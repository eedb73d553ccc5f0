// The inference library's tiled prediction of a 24-megapixel photo through its
// interface, as the program asks for it (tiles of 640 with a step of 448), at
// the scales that tile counts 1, 2, 4 and 8 choose: photo megapixels per
// second and the library's peak working memory in bytes per photo pixel (its
// result, 16 bytes a pixel, included; the photo itself not).
//
// BENCH_CORVANE_LIBRARY names another build of the library to measure
// (default: bin/corvane/libcorvanecl.so beside this program), and
// BENCH_CORVANE_MODEL another model file (default: the embedded one), so that
// an earlier library with its own model can be measured beside this one.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "corvane_functions.h"
#include "peak_memory.h"
#include "platform/embedded_resources.h"

namespace {

using tarsel::test::CorvaneFunctions;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kTileSize = 640;  // what the program asks for
constexpr int kTileStep = 448;

// A smooth synthetic portrait-like photo: skin tones, gradients and small highlights.
std::vector<float> MakePhoto(int width, int height) {
  std::vector<float> photo(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* p = &photo[(std::size_t(y) * width + x) * 3];
      const float wave = 0.5f + 0.5f * std::sin(x * 0.013f) * std::cos(y * 0.011f);
      const bool skin = (x / 700 + y / 500) % 2 == 0;
      p[0] = skin ? 0.70f + 0.2f * wave : 0.30f * wave;
      p[1] = skin ? 0.50f + 0.15f * wave : 0.45f * wave;
      p[2] = skin ? 0.40f + 0.1f * wave : 0.70f * wave;
      if ((x * 7 + y * 13) % 997 == 0) p[0] = p[1] = p[2] = 1.0f;
    }
  }
  return photo;
}

std::vector<std::uint8_t> ModelBytes() {
  if (const char* chosen = std::getenv("BENCH_CORVANE_MODEL")) {
    std::ifstream file(chosen, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  const auto embedded = tarsel::platform::FindEmbeddedResource(120);
  return {embedded.begin(), embedded.end()};
}

std::filesystem::path LibraryPath() {
  if (const char* chosen = std::getenv("BENCH_CORVANE_LIBRARY")) return chosen;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "corvane" / "libcorvanecl.so";
}

struct Fixture {
  CorvaneFunctions corvane;
  CorvaneContext ctx = nullptr;
  std::vector<float> photo = MakePhoto(kWidth, kHeight);

  // A fresh context with the model loaded, so that a measurement holds
  // everything the library sets up for a prediction.
  bool Ready(benchmark::State& state) {
    std::string error;
    if (corvane.handle == nullptr && !corvane.Open(LibraryPath(), error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    ctx = corvane.createContext(0, "Tarsel");
    const std::vector<std::uint8_t> model = ModelBytes();
    if (ctx == nullptr || model.empty() || !corvane.loadModel(ctx, model.data(), static_cast<std::uint32_t>(model.size()), "", "")) {
      state.SkipWithError("cannot load the Tarsel model");
      return false;
    }
    return true;
  }

  // Ends the context and gives its memory back to the system.
  void Forget() {
    if (ctx != nullptr) corvane.deleteContext(ctx);
    ctx = nullptr;
    malloc_trim(0);
  }

  double Tiled(int tileCount) {
    CorvaneImage input{kWidth, kHeight, 3, photo.data()}, result{};
    const auto start = Clock::now();
    corvane.predictByTilesImageFloat(&result, ctx, &input, kTileSize, kTileStep, tileCount, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result.data != nullptr ? seconds : -1.0;
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void TiledPrediction(benchmark::State& state) {
  const int tileCount = static_cast<int>(state.range(0));
  Fixture& fixture = TheFixture();
  fixture.Forget();
  const std::int64_t before = tarsel::bench::StatusKilobytes("VmRSS:");
  tarsel::bench::ResetPeakResidentSize();
  if (!fixture.Ready(state)) return;
  if (fixture.Tiled(tileCount) < 0) {
    state.SkipWithError("prediction failed");
    return;
  }
  const std::int64_t peak = tarsel::bench::StatusKilobytes("VmHWM:");
  // Best of the iterations: other work on the machine can only slow a run down.
  double seconds = 1e30;
  for (auto _ : state) {
    const double tiled = fixture.Tiled(tileCount);
    if (tiled < 0) {
      state.SkipWithError("prediction failed");
      return;
    }
    seconds = std::min(seconds, tiled);
    state.SetIterationTime(tiled);
  }
  const double pixels = double(kWidth) * kHeight;
  state.counters["MP_per_s"] = pixels / 1e6 / seconds;
  state.counters["peak_bytes_per_pixel"] = double(peak - before) * 1024.0 / pixels;
}

BENCHMARK(TiledPrediction)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
