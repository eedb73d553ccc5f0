// The inference library's tiled prediction of a 24-megapixel photo, through
// its interface, against one forward pass of the same network over the whole
// reflect-padded photo: what tiling and the pixel conversions cost on top of
// the network itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "corvane_functions.h"
#include "network.h"
#include "pixel_planes.h"
#include "platform/embedded_resources.h"

namespace {

using tarsel::test::CorvaneFunctions;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kTileSize = 640;  // what the program asks for
constexpr int kTileStep = 448;
constexpr int kMargin = (kTileSize - kTileStep) / 2;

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

// The photo reflect-padded by the margin, planar, as the whole pass reads it.
cv::Mat PaddedBlob(const std::vector<float>& photo) {
  const int shape[] = {1, 3, kHeight + 2 * kMargin, kWidth + 2 * kMargin};
  cv::Mat blob(4, shape, CV_32F);
  const corvane::InterleavedPixels pixels{photo.data(), nullptr, kWidth, kHeight, 3};
  corvane::GatherPlanar(pixels, {-kMargin, -kMargin, shape[3], shape[2]}, 3, blob.ptr<float>());
  return blob;
}

struct Fixture {
  CorvaneFunctions corvane;
  CorvaneContext ctx = nullptr;
  std::vector<float> photo = MakePhoto(kWidth, kHeight);
  cv::Mat padded = PaddedBlob(photo);
  corvane::Network network;  // the same model, run directly for the whole pass

  bool Ready(benchmark::State& state) {
    if (ctx != nullptr) return true;
    std::string error;
    const auto library = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "corvane" / "libcorvanecl.so";
    if (!corvane.Open(library, error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    ctx = corvane.createContext(0, "Tarsel");
    const auto model = tarsel::platform::FindEmbeddedResource(120);
    if (ctx == nullptr || !corvane.loadModel(ctx, model.data(), static_cast<std::uint32_t>(model.size()), "", "") ||
        !network.Load(model.data(), model.size(), false, error)) {
      state.SkipWithError("cannot load the Tarsel model");
      return false;
    }
    return true;
  }

  double Tiled(int tileCount) {
    CorvaneImage input{kWidth, kHeight, 3, photo.data()}, result{};
    const auto start = Clock::now();
    corvane.predictByTilesImageFloat(&result, ctx, &input, kTileSize, kTileStep, tileCount, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result.data != nullptr ? seconds : -1.0;
  }

  // The network's forward pass alone, without any conversion of pixels.
  double Whole() {
    const auto start = Clock::now();
    const cv::Mat output = network.Forward({padded});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return output.empty() ? -1.0 : seconds;
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// tileCount > 0: the library's own tile layout; -1: tiles of exactly 640 pixels.
void TiledAgainstWholePass(benchmark::State& state, int tileCount) {
  Fixture& fixture = TheFixture();
  if (!fixture.Ready(state)) return;
  // Both shapes set up once before timing, as in a session with many photos.
  if (fixture.Tiled(tileCount) < 0 || fixture.Whole() < 0) {
    state.SkipWithError("prediction failed");
    return;
  }
  // Best of the iterations: other work on the machine can only slow a run down.
  double tiledSeconds = 1e30, wholeSeconds = 1e30;
  for (auto _ : state) {
    const double whole = fixture.Whole();
    const double tiled = fixture.Tiled(tileCount);
    if (whole < 0 || tiled < 0) {
      state.SkipWithError("prediction failed");
      return;
    }
    wholeSeconds = std::min(wholeSeconds, whole);
    tiledSeconds = std::min(tiledSeconds, tiled);
    state.SetIterationTime(tiled);
  }
  const double megapixels = double(kWidth) * kHeight / 1e6;
  state.counters["tiled_MP_per_s"] = megapixels / tiledSeconds;
  state.counters["whole_MP_per_s"] = megapixels / wholeSeconds;
  state.counters["tiled_over_whole"] = tiledSeconds / wholeSeconds;
}

BENCHMARK_CAPTURE(TiledAgainstWholePass, library_layout, 8)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TiledAgainstWholePass, fixed_640_tiles, -1)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

