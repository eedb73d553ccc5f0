// A batch of 24-megapixel JPEGs: the thumbnails of the batch-preview thread,
// and the batch thread's own work per photo (free, load, ask for the save,
// wait, free) with the photo re-encoded as its save. The update step is
// left out here: the network and the blend have their own benchmarks.
#include <benchmark/benchmark.h>

#include <FreeImage.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_thread.h"
#include "engine/photo_creator.h"
#include "engine/photo_engine.h"
#include "peak_memory.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPhotos = 4;

// kPhotos copies of one photo-like JPEG (gradients with grain), written once
// per run into a private temporary folder.
class BatchFolder {
 public:
  BatchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarsel-bench-batch-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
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
    const fs::path first = folder_ / "photo0.jpg";
    if (!FreeImage_Save(FIF_JPEG, bitmap, first.c_str(), JPEG_QUALITYGOOD)) std::abort();
    FreeImage_Unload(bitmap);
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
    handler.output = handler.image;  // shares the photo's pixels
    const bool converted = handler.PrepareForSaving(path, false, message);
    handler.output = ImageBuffer();
    lastSaveSucceeded =
        converted && FreeImage_Save(FIF_JPEG, handler.outputBitmap, path.c_str(), JPEG_QUALITYGOOD);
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

void BM_BatchPreviews24MP(benchmark::State& state) {
  Folder();
  double peak = 0;
  for (auto _ : state) {
    PeakMeter meter;
    PhotoEngine engine;
    ListPhotos(engine);
    engine.StartBatchPreviewThread();
    engine.batchQueue.previewThread.join();
    if (engine.batchQueue.Size() != kPhotos) state.SkipWithError("a thumbnail did not load");
    peak = std::max(peak, meter.BytesPerPixel());
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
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
    if (engine.batchQueue.state != kBatchComplete) state.SkipWithError("the batch did not complete");
    peak = std::max(peak, meter.BytesPerPixel());
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
}

// The whole batch as the window runs it: the program's own network and
// models, the update step on the batch thread, and the save steps on this
// thread, one every third frame of 60 frames per second.
void BM_BatchRetouch24MP(benchmark::State& state) {
  Folder();
  PhotoCreator engine(true);
  if (!engine.Init(3) || !engine.LoadInferenceLibraries(nullptr, nullptr, 3) || !engine.LoadModels(3, false)) {
    state.SkipWithError(engine.PeekPendingError().text.c_str());
    return;
  }
  ListPhotos(engine);
  engine.batchQueue.SetOutputFolder(Folder().output());
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : engine.batchQueue.Snapshot()) entry->state = kEntryWaiting;
    engine.batchQueue.state = kBatchListed;
    PeakMeter meter;
    state.ResumeTiming();
    engine.StartBatchThread();
    for (int frame = 0; engine.batchQueue.state == kBatchRunning; ++frame) {
      if (engine.saveRequest.confirmed && frame % 3 == 0) engine.SaveImage(false);
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    engine.batchQueue.batchThread.join();
    state.PauseTiming();
    if (engine.batchQueue.state != kBatchComplete) state.SkipWithError(engine.PeekPendingError().text.c_str());
    peak = std::max(peak, meter.BytesPerPixel());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  state.counters["peak_B/px"] = peak;
}

BENCHMARK(BM_BatchPreviews24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchRunLoadAndSave24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchRetouch24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace tarsel

