// A batch of 24-megapixel JPEGs: the thumbnails of the batch-preview thread,
// and the batch thread's own work per photo (free, load, ask for the save,
// wait, free) with the photo re-encoded as its save. The update step is
// left out there: the network and the blend have their own benchmarks.
// Then the whole retouch of the same photos twice, as the window's batch
// runs it and as the command line does (same engine, network and save), so
// that the two costs per photo stand side by side. TARSEL_BENCH_PHOTOS
// changes the number of photos (4 by default); TARSEL_BENCH_PHOTO names a
// 6000 × 4000 JPEG to copy instead of the generated one (the vips comparison
// of bench/cli_vs_vips.sh gives its own photo).
#include <benchmark/benchmark.h>

#include <FreeImage.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line_mode.h"
#include "engine/batch_thread.h"
#include "engine/photo_creator.h"
#include "engine/photo_engine.h"
#include "peak_memory.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// The photos of a batch: TARSEL_BENCH_PHOTOS, else 4.
int PhotoCount() {
  const char* text = std::getenv("TARSEL_BENCH_PHOTOS");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : 4;
}
const int kPhotos = PhotoCount();

// kPhotos copies of one photo-like JPEG (gradients with grain), written once
// per run into a private temporary folder.
class BatchFolder {
 public:
  BatchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarsel-bench-batch-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    const fs::path first = folder_ / "photo0.jpg";
    if (const char* given = std::getenv("TARSEL_BENCH_PHOTO"); given != nullptr && *given != '\0') {
      fs::copy_file(given, first);
    } else {
      FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
      std::mt19937 random(11);
      std::uniform_int_distribution<int> grain(-8, 8);
      for (int y = 0; y < kHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < kWidth; ++x) {
          row[x * 3 + 0] = static_cast<BYTE>(std::clamp(x * 200 / kWidth + 20 + grain(random), 0, 255));
          row[x * 3 + 1] = static_cast<BYTE>(std::clamp(y * 180 / kHeight + 40 + grain(random), 0, 255));
          row[x * 3 + 2] = static_cast<BYTE>(std::clamp((x + y) * 120 / (kWidth + kHeight) + 60 + grain(random), 0, 255));
        }
      }
      if (!FreeImage_Save(FIF_JPEG, bitmap, first.c_str(), JPEG_QUALITYGOOD)) std::abort();
      FreeImage_Unload(bitmap);
    }
    photos_.push_back(first);
    for (int i = 1; i < kPhotos; ++i) {
      photos_.push_back(folder_ / ("photo" + std::to_string(i) + ".jpg"));
      fs::copy_file(first, photos_.back());
    }
  }
  ~BatchFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::vector<fs::path>& photos() const { return photos_; }
  fs::path output() const { return folder_ / "Retouched"; }

 private:
  fs::path folder_;
  std::vector<fs::path> photos_;
};

const BatchFolder& Folder() {
  static BatchFolder folder;
  return folder;
}

// Saves by converting the loaded photo to a bitmap and writing it as a JPEG,
// at once and on the calling thread, so the batch never waits for a frame.
class BenchEngine : public PhotoEngine {
 public:
  BenchEngine() { standalone = true; }
  bool SaveOutputFile(fs::path path, bool, bool, bool, HostProgressCallback) override {
    ImageHandler& handler = imageHandler;
    std::string message;
    handler.output = SharedImage(std::move(handler.image));  // the photo's pixels, lent and given back
    const bool converted = handler.PrepareForSaving(path, false, message);
    handler.image = handler.output.Take();
    lastSaveSucceeded =
        converted && FreeImage_Save(FIF_JPEG, handler.outputBitmap.get(), path.c_str(), JPEG_QUALITYGOOD);
    handler.UnloadOutputBitmap();
    return lastSaveSucceeded;
  }
};

void ListPhotos(PhotoEngine& engine) {
  for (const auto& photo : Folder().photos()) engine.AddBatchFile(photo);
}

// Peak resident bytes above the level at the start, per pixel of one photo.
class PeakMeter {
 public:
  PeakMeter() : before_(bench::StatusKilobytes("VmRSS:")) { bench::ResetPeakResidentSize(); }
  double BytesPerPixel() const {
    return static_cast<double>(bench::StatusKilobytes("VmHWM:") - before_) * 1024.0 / (double(kWidth) * kHeight);
  }

 private:
  std::int64_t before_;
};

// The process's processor time (every thread, user and system) in seconds:
// the work a run does, which the machine's other load disturbs less than the
// wall clock.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_BatchPreviews24MP(benchmark::State& state) {
  Folder();
  double peak = 0;
  double gpuBytes = 0, thumbnailPixels = 0;
  for (auto _ : state) {
    PeakMeter meter;
    PhotoEngine engine;
    engine.textureUploadsEnabled = true;  // as with the window open
    ListPhotos(engine);
    engine.StartBatchPreviewThread();
    engine.batchQueue.previewThread.join();
    if (engine.batchQueue.Size() != static_cast<std::size_t>(kPhotos)) state.SkipWithError("a thumbnail did not load");
    peak = std::max(peak, meter.BytesPerPixel());
    for (const auto& entry : engine.batchQueue.Snapshot()) {
      const Texture* thumbnail = entry->thumbnail.Peek();
      if (thumbnail == nullptr) continue;
      const double pixels = static_cast<double>(thumbnail->Width()) * thumbnail->Height();
      thumbnailPixels += pixels;
      gpuBytes += pixels * thumbnail->BytesPerPixel();
    }
    engine.batchQueue.Clear();
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
  // What the thumbnails take on the GPU per pixel of theirs (their texture
  // format; the window tests read it back from the driver).
  state.counters["thumb_gpu_B/px"] = thumbnailPixels > 0 ? gpuBytes / thumbnailPixels : 0;
}

void BM_BatchRunLoadAndSave24MP(benchmark::State& state) {
  Folder();
  double peak = 0;
  for (auto _ : state) {
    PeakMeter meter;
    BenchEngine engine;
    ListPhotos(engine);
    engine.batchQueue.SetOutputFolder(Folder().output());
    RunBatch(engine);
    if (engine.batchQueue.state != BatchState::kComplete) state.SkipWithError("the batch did not complete");
    peak = std::max(peak, meter.BytesPerPixel());
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
}

// The tool with the program's own inference library and models; false (the
// benchmark skipped with the reason) when they cannot be loaded.
bool LoadNetwork(PhotoCreator& engine, benchmark::State& state) {
  if (engine.Init(3) && engine.LoadInferenceLibraries(nullptr, nullptr, 3) && engine.LoadModels(3, false)) return true;
  state.SkipWithError(engine.errorQueue.Peek().text.c_str());
  return false;
}

// The whole batch as the window runs it: the program's own network and
// models, the update step and the save on the batch thread, and this thread
// playing the window's frames at 60 frames per second (which would perform
// a save's steps that the batch thread left to them).
void BM_BatchRetouch24MP(benchmark::State& state) {
  Folder();
  PhotoCreator engine(true);
  if (!LoadNetwork(engine, state)) return;
  ListPhotos(engine);
  engine.batchQueue.SetOutputFolder(Folder().output());
  double peak = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : engine.batchQueue.Snapshot()) entry->state = kEntryWaiting;
    engine.batchQueue.state = BatchState::kListed;
    PeakMeter meter;
    const double cpuBefore = ProcessCpuSeconds();
    state.ResumeTiming();
    engine.StartBatchThread();
    for (int frame = 0; engine.batchQueue.state == BatchState::kRunning; ++frame) {
      engine.saveSession.AdvanceOnFrame(static_cast<std::uint8_t>(frame));
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    engine.batchQueue.batchThread.join();
    state.PauseTiming();
    cpu += ProcessCpuSeconds() - cpuBefore;
    if (engine.batchQueue.state != BatchState::kComplete) state.SkipWithError(engine.errorQueue.Peek().text.c_str());
    peak = std::max(peak, meter.BytesPerPixel());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
  state.counters["cpu_s/photo"] = cpu / static_cast<double>(state.iterations() * kPhotos);
}

// The same photos through the command-line mode: load, retouch and save one
// after another on this thread, with no frames in between.
void BM_CommandLineRetouch24MP(benchmark::State& state) {
  Folder();
  PhotoCreator engine(true);
  if (!LoadNetwork(engine, state)) return;
  CommandLineOptions options;
  options.inputFiles = Folder().photos();
  options.outputPath = Folder().output() / "";
  std::ostringstream out, err;
  Console console{out, &err};
  double peak = 0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    PeakMeter meter;
    if (RunCommandLineMode(engine, options, console) != 0) state.SkipWithError(err.str().c_str());
    out.str("");
    peak = std::max(peak, meter.BytesPerPixel());
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
  state.counters["cpu_s/photo"] = (ProcessCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations() * kPhotos);
}

BENCHMARK(BM_BatchPreviews24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchRunLoadAndSave24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchRetouch24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CommandLineRetouch24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace tarsel

