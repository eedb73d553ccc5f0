// The command-line mode on 24-megapixel JPEGs, stage by stage: the same
// engine calls that `tarsel -input` makes per photo, timed one by one, with
// the resident memory per photo pixel after each stage and at its peak.
//
// Stages (seconds per photo, averaged over the photos):
//   free     the previous photo's images released (FreeImageBuffers)
//   decode   the file read, decoded and turned into floats, with its profile
//            and XMP (ImageHandler::LoadFile)
//   colour   the photo taken over: work images, and the display picture in
//            the monitor's colours where the photo is shown (SetDisplayImage
//            without the portrait scale)
//   scale    the portrait-scale measurement and the tile count
//   network  the tiled prediction of the stand-in network (the inference
//            library's share; it changes with the library, not with the
//            program)
//   blend    the darken blend and the result handed to the save
//   encode   conversion for the format, metadata, profile, thumbnail, JPEG
//            encoder and the write through a temporary file
// TARSEL_BENCH_PHOTO names the photo to run instead of the one made here. The
// pixels are counted as 6000 x 4000 whatever it holds: it should have that size.
// Memory counters are bytes per photo pixel above the process before the
// first photo: `held_<stage>` after the stage, `peak_<stage>` the most
// resident during it. The network stage's peak less what was held before it
// is the inference library's working memory (`library_peak`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_photo_files.h"
#include "engine/block_reuse_scope.h"
#include "engine/photo_creator.h"
#include "peak_memory.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kPixels = double(kWidth) * kHeight;
constexpr int kPredictionTileSize = 640;
constexpr int kPredictionOverlap = 192;

// The photo of the runs: a copy of TARSEL_BENCH_PHOTO when it is set (the
// process comparison's own photo, whose portrait scale and so tile count are
// those of the process runs), else a photo-like JPEG made here.
struct PhotoFolder {
  PhotoFolder() {
    if (const char* given = std::getenv("TARSEL_BENCH_PHOTO"); given != nullptr && *given != '\0') {
      std::filesystem::copy_file(given, folder / "photo.jpg");
    } else {
      bench::WritePhotoLikeJpeg(folder / "photo.jpg", kWidth, kHeight);
    }
  }
  test::ScratchFolder folder{"bench-cli"};
};

// Times one stage and measures its memory into the benchmark's counters.
class StageMeter {
 public:
  StageMeter(benchmark::State& state, std::int64_t baselineKb) : state_(state), baselineKb_(baselineKb) {}

  template <typename Work>
  void Run(const std::string& name, Work&& work) {
    bench::ResetPeakResidentSize();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds_[name] += seconds;
    total_ += seconds;
    held_[name] = PerPixel(bench::StatusKilobytes("VmRSS:"));
    peak_[name] = std::max(peak_[name], PerPixel(bench::StatusKilobytes("VmHWM:")));
  }

  double Held(const std::string& name) const { return held_.at(name); }
  double Peak(const std::string& name) const { return peak_.at(name); }

  void Report(std::int64_t photos) {
    for (const auto& [name, seconds] : seconds_) state_.counters[name + "_s"] = seconds / photos;
    for (const auto& [name, bytes] : held_) state_.counters["held_" + name] = bytes;
    double peak = 0;
    for (const auto& [name, bytes] : peak_) {
      state_.counters["peak_" + name] = bytes;
      peak = std::max(peak, bytes);
    }
    state_.counters["total_s"] = total_ / photos;
    state_.counters["network_share"] = seconds_["network"] / total_;
    state_.counters["peak_B/px"] = peak;
  }

 private:
  double PerPixel(std::int64_t kilobytes) const {
    return static_cast<double>(kilobytes - baselineKb_) * 1024.0 / kPixels;
  }
  benchmark::State& state_;
  std::int64_t baselineKb_;
  std::map<std::string, double> seconds_, held_, peak_;
  double total_ = 0;
};

void BM_CommandLineStages24MP(benchmark::State& state) {
  static PhotoFolder photos;
  PhotoCreator engine(true);
  if (!engine.Init(3) || !engine.LoadInferenceLibraries(nullptr, nullptr, 3) || !engine.LoadModels(3, false)) {
    state.SkipWithError(engine.errorQueue.Peek().text.c_str());
    return;
  }
  // As the command line runs: nothing is shown, and each photo takes the
  // memory of the one before.
  engine.displayWanted = false;
  const BlockReuseScope reuse(engine);
  const std::filesystem::path photo = photos.folder / "photo.jpg";
  const std::filesystem::path output = photos.folder / "photo_retouched.jpg";
  StageMeter meter(state, bench::StatusKilobytes("VmRSS:"));
  double libraryPeak = 0;
  for (auto _ : state) {
    bool failed = false;
    std::string message;
    meter.Run("free", [&] { engine.FreeImageBuffers(false); });
    meter.Run("decode", [&] {
      if (!engine.imageHandler.LoadFile(photo, nullptr, true, failed, message)) state.SkipWithError(message.c_str());
    });
    meter.Run("colour", [&] {
      engine.hasPortraitScaleOptions = false;
      if (!engine.SetDisplayImage(engine.imageHandler.image)) state.SkipWithError("SetDisplayImage failed");
      engine.hasPortraitScaleOptions = true;
      engine.currentPath.Set(photo);
    });
    meter.Run("scale", [&] {
      engine.faceSize = engine.DetectFaceSize();
      engine.SetPortraitScaleMode(0);
      engine.SetEffectStrength(1.0f);
    });
    meter.Run("network", [&] {
      if (!engine.RunPrediction(kPredictionTileSize, kPredictionOverlap, false, nullptr))
        state.SkipWithError(engine.errorQueue.Peek().text.c_str());
    });
    libraryPeak = std::max(libraryPeak, meter.Peak("network") - meter.Held("scale"));
    engine.SaveOutputFile(output, false, false, false, nullptr);
    meter.Run("blend", [&] { engine.SaveImage(false); });
    meter.Run("encode", [&] {
      while (engine.saveSession.request.step != kSaveNone) engine.SaveImage(false);
    });
    if (!engine.lastSaveSucceeded) state.SkipWithError(engine.errorQueue.Peek().text.c_str());
  }
  meter.Report(state.iterations());
  state.counters["library_peak"] = libraryPeak;
  // The photo's portrait scale decides the scale the network works at, and
  // so most of the network's and the bring-back's cost.
  state.counters["tile_count"] = engine.predictor.lastPredictionTileCount.load();
  state.counters["MP/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CommandLineStages24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tarsel
