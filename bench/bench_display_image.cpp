// Showing a 24-megapixel photo: the display step that runs on the GUI thread
// when a photo is opened (the photo in the monitor's colours, box-filtered to
// the 3000-pixel display image) and the texture copy each view takes. Reported as
// milliseconds per photo and photo megapixels per second; the bytes per photo
// pixel that the display step adds are printed once.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_photo_files.h"
#include "engine/photo_engine.h"
#include "pixels/display_image.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like 24-megapixel JPEG loaded into an engine, as the window loads
// it before showing it, with an Adobe RGB profile or none (the monitor is
// sRGB, so only the Adobe RGB photo is transformed).
class LoadedEngine {
 public:
  LoadedEngine(bool adobeRgb, bench::PhotoLook look) {
    engine.hasPortraitScaleOptions = false;
    const auto path = folder / "photo.jpg";
    bench::WritePhotoLikeJpeg(path, kWidth, kHeight, adobeRgb ? test::AdobeRgbProfile() : std::vector<std::uint8_t>{},
                              look);
    bool failed = false;
    std::string message;
    if (!engine.imageHandler.LoadFile(path, nullptr, true, failed, message) || failed) std::abort();
  }
  test::ScratchFolder folder{"bench-display"};
  PhotoEngine engine;
};

// Argument 0: a portrait without profile (no transform); 1: an Adobe RGB
// portrait (skin tones, inside sRGB's gamut); 2: Adobe RGB colour sweeps, a
// third of them outside sRGB's gamut (computed in floats).
void BM_SetDisplayImage(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  LoadedEngine loaded(kind != 0, kind == 2 ? bench::PhotoLook::kSweep : bench::PhotoLook::kPortrait);
  PhotoEngine& engine = loaded.engine;
  for (auto _ : state) {
    if (!engine.SetDisplayImage(engine.imageHandler.image)) state.SkipWithError("SetDisplayImage failed");
    benchmark::DoNotOptimize(engine.displayImage.data);
  }
  const double pixels = static_cast<double>(kWidth) * kHeight;
  state.counters["photo_MP_per_s"] =
      benchmark::Counter(pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Added per photo pixel by the display: the display image (4 floats per
  // display pixel, a quarter of the photo's pixels here).
  state.counters["added_bytes_per_photo_pixel"] = static_cast<double>(engine.displayImage.ValueCount()) * 4.0 / pixels;
}
BENCHMARK(BM_SetDisplayImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MakeDisplayImage(benchmark::State& state) {
  const DisplaySize size = ComputeDisplaySize(kWidth, kHeight);
  OwnedImage source, display;
  if (!source.Allocate(kWidth, kHeight, 3) || !display.Allocate(size.width, size.height, 4)) std::abort();
  for (std::int64_t i = 0; i < source.ValueCount(); ++i) source.data[i] = 0.5f;
  for (auto _ : state) {
    MakeDisplayImage(source, display, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(display.data);
  }
  state.counters["photo_MP_per_s"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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

