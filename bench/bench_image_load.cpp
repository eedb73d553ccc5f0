// Loading a 24-megapixel JPEG into the float buffer and transforming it into
// the monitor's colours: megapixels per second and peak bytes per pixel.
// TARSEL_BENCH_JPEG names a further JPEG to load (bench/jpeg_load.sh passes
// a camera-like one made with vips).
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "imagefiles/color_transform.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/xmp_toolkit.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

// kWidth × kHeight gives 24,000,000 pixels, the count that every MP/s counter in this file credits
// to one iteration.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like picture (smooth gradients with grain) in Adobe RGB, written
// once per run into a private temporary folder.
class BenchPhoto {
 public:
  // Each byte is a smooth function of the pixel's relative position plus grain in -6..6, clamped
  // to 0..255. For example, at x = 3000 the first channel's base is 200 × 0.5 + 30 = 130.
  BenchPhoto() {
    path_ = folder_ / "photo24mp.jpg";
    FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
    // A fixed seed writes the same grain on every run, so timings from different runs load
    // identical files.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < kHeight; ++y) {
      BYTE* row = FreeImage_GetScanLine(bitmap, y);
      for (int x = 0; x < kWidth; ++x) {
        const double fx = static_cast<double>(x) / kWidth, fy = static_cast<double>(y) / kHeight;
        const int base[3] = {static_cast<int>(200 * fx + 30), static_cast<int>(120 + 80 * std::sin(6 * fy)),
                             static_cast<int>(220 * fy * fx + 20)};
        for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<BYTE>(std::clamp(base[k] + grain(random), 0, 255));
      }
    }
    // Embedding the Adobe RGB profile gives the loaded photo a source profile for its colour
    // transform.
    std::vector<std::uint8_t> profile = test::AdobeRgbProfile();
    FreeImage_CreateICCProfile(bitmap, profile.data(), static_cast<long>(profile.size()));
    FreeImage_Save(FIF_JPEG, bitmap, path_.c_str(), JPEG_QUALITYGOOD);
    FreeImage_Unload(bitmap);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  // The scratch folder holds the written JPEG for as long as the BenchPhoto exists.
  test::ScratchFolder folder_{"bench"};
  std::filesystem::path path_;
};

// As a function-local static, the photo is written once, on the first call, and every benchmark
// reuses it.
const BenchPhoto& Photo() {
  static BenchPhoto photo;
  return photo;
}

using bench::ResetPeakResidentSize;
using bench::StatusKilobytes;

void LoadAndTransform(ImageHandler& handler) {
  bool errorFlag = false;
  std::string message;
  // A failed load aborts the whole run, because this helper has no benchmark state to report an
  // error through.
  if (!handler.LoadFile(Photo().path(), nullptr, true, errorFlag, message)) std::abort();
  // The transform works in place, with the same buffer as source and destination, using the
  // rgbTransform that the load left in the handler.
  ColorTransformRgbParallel(handler.image, handler.image, handler.rgbTransform.get());
}

void BM_LoadJpeg24MP(benchmark::State& state) {
  // Calling Photo() before the loop keeps the writing of the JPEG out of the first timed
  // iteration.
  Photo();
  for (auto _ : state) {
    ImageHandler handler;
    bool errorFlag = false;
    std::string message;
    if (!handler.LoadFile(Photo().path(), nullptr, true, errorFlag, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(handler.image.data);
  }
  // An iteration-invariant rate multiplies 24 by the iteration count and divides by the elapsed
  // time. For example, 5 loads in 2 s give 60 MP/s.
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TransformRgb24MP(benchmark::State& state) {
  ImageHandler handler;
  bool errorFlag = false;
  std::string message;
  // The photo is loaded once, outside the loop, so only the transform is timed. Later iterations
  // transform pixels that were already transformed.
  if (!handler.LoadFile(Photo().path(), nullptr, true, errorFlag, message)) state.SkipWithError(message.c_str());
  for (auto _ : state) ColorTransformRgbParallel(handler.image, handler.image, handler.rgbTransform.get());
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadAndTransformJpeg24MP(benchmark::State& state) {
  Photo();
  double peakBytesPerPixel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The baseline resident size is read in kilobytes while timing is paused, so reading it costs
    // nothing in the figure.
    const std::int64_t before = StatusKilobytes("VmRSS:");
    ResetPeakResidentSize();
    state.ResumeTiming();
    ImageHandler handler;
    LoadAndTransform(handler);
    state.PauseTiming();
    // The peak above the baseline is converted to bytes. For example, 1,200,000 kB × 1024 gives
    // about 1.23e9 B, which over 24e6 pixels is about 51 B/px.
    const double peak = static_cast<double>(StatusKilobytes("VmHWM:") - before) * 1024.0;
    peakBytesPerPixel = std::max(peakBytesPerPixel, peak / (static_cast<double>(kWidth) * kHeight));
    // Releasing the buffers while timing is paused keeps the freeing out of the time, and the next
    // baseline starts without this photo.
    handler.ReleaseAll();
    state.ResumeTiming();
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_B/px"] = peakBytesPerPixel;
}

// The JPEG that TARSEL_BENCH_JPEG names, loaded as the window loads it.
void BM_LoadGivenJpeg(benchmark::State& state) {
  const char* path = std::getenv("TARSEL_BENCH_JPEG");
  if (path == nullptr) {
    state.SkipWithError("TARSEL_BENCH_JPEG names no file");
    return;
  }
  double megapixels = 0;
  for (auto _ : state) {
    ImageHandler handler;
    bool errorFlag = false;
    std::string message;
    if (!handler.LoadFile(path, nullptr, true, errorFlag, message)) state.SkipWithError(message.c_str());
    // The file's size is known only after it is loaded, so the rate uses the last iteration's
    // pixel count.
    megapixels = handler.image.PixelCount() / 1e6;
    benchmark::DoNotOptimize(handler.image.data);
  }
  state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

// Real time is measured because the work runs on more than the benchmark's thread.
BENCHMARK(BM_LoadJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TransformRgb24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadAndTransformJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadGivenJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace tarsel
