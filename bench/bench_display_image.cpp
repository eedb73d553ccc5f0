// Showing a 24-megapixel photo: the display step that runs on the GUI thread
// when a photo is opened (copy into the monitor's colours, box filter to the
// 3000-pixel display image) and the texture copy each view takes. Reported as
// milliseconds per photo and photo megapixels per second; the bytes per photo
// pixel that the display step adds are printed once.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/display_image.h"
#include "engine/photo_engine.h"

namespace tarsel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// An engine holding a photo-like 24-megapixel picture with sRGB-to-sRGB
// transforms, as after loading a photo without a profile.
class LoadedEngine {
 public:
  LoadedEngine() {
    engine.hasPortraitScaleOptions = false;
    ImageBuffer& image = engine.imageHandler.image;
    if (!image.Allocate(kWidth, kHeight, 3)) std::abort();
    for (std::int64_t i = 0; i < image.ValueCount(); ++i) image.data[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
    bool failed = false;
    std::string message;
    engine.imageHandler.SetupColorManagement(nullptr, 0, nullptr, failed, message);
    if (failed) std::abort();
  }
  PhotoEngine engine;
};

void BM_SetDisplayImage(benchmark::State& state) {
  LoadedEngine loaded;
  PhotoEngine& engine = loaded.engine;
  for (auto _ : state) {
    if (!engine.SetDisplayImage(engine.imageHandler.image)) state.SkipWithError("SetDisplayImage failed");
    benchmark::DoNotOptimize(engine.displayImage.data);
  }
  const double pixels = static_cast<double>(kWidth) * kHeight;
  state.counters["photo_MP_per_s"] =
      benchmark::Counter(pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Added per photo pixel: the colour copy (3 floats) and the display image
  // (4 floats per display pixel, a quarter of the photo's pixels here).
  const double added = static_cast<double>(engine.colourCopy.ValueCount() + engine.displayImage.ValueCount()) * 4.0;
  state.counters["added_bytes_per_photo_pixel"] = added / pixels;
}
BENCHMARK(BM_SetDisplayImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MakeDisplayImage(benchmark::State& state) {
  const DisplaySize size = ComputeDisplaySize(kWidth, kHeight);
  ImageBuffer source, display;
  if (!source.Allocate(kWidth, kHeight, 3) || !display.Allocate(size.width, size.height, 4)) std::abort();
  for (std::int64_t i = 0; i < source.ValueCount(); ++i) source.data[i] = 0.5f;
  for (auto _ : state) {
    MakeDisplayImage(source, display, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(display.data);
  }
  state.counters["photo_MP_per_s"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  source.FreeData();
  display.FreeData();
}
BENCHMARK(BM_MakeDisplayImage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewTexture(benchmark::State& state) {
  const DisplaySize size = ComputeDisplaySize(kWidth, kHeight);
  std::vector<float> pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4, 0.5f);
  for (auto _ : state) {
    auto texture = Texture::FromPixels(pixels.data(), size.width, size.height);
    benchmark::DoNotOptimize(texture.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size()) * 4);
}
BENCHMARK(BM_ViewTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarsel

