#include "prediction.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "tile_layout.h"
#include "working_scale.h"

namespace corvane {

namespace {

bool CheckPhoto(const InterleavedPixels& photo, std::string& error) {
  if ((photo.floats == nullptr && photo.bytes == nullptr) || photo.width <= 0 || photo.height <= 0 ||
      photo.channels <= 0) {
    error = "The image is empty.";
    return false;
  }
  return true;
}

// The channels that the network reads of a photo with `photoChannels`: the
// network's own count (extra photo channels such as alpha are left out), or
// all of them when the network leaves it free. 0 when the photo has too few.
int ChannelsToFeed(const Network& network, std::size_t input, int photoChannels, std::string& error) {
  const int wanted = network.InputChannels(input);
  if (wanted == 0) return photoChannels;
  if (photoChannels < wanted) {
    error = "The model needs images of " + std::to_string(wanted) + " channels; this one has " +
            std::to_string(photoChannels) + ".";
    return 0;
  }
  return wanted;
}

bool CheckNetworkReady(const Network& network, std::string& error) {
  if (!network.IsLoaded()) {
    error = "No model is loaded.";
    return false;
  }
  return true;
}

cv::Mat PlanarBlob(int channels, int height, int width) {
  const int shape[] = {1, channels, height, width};
  return cv::Mat(4, shape, CV_32F);
}

// Makes `memory` hold room for width x height x channels floats, keeping the
// buffer it has when that is the size. False, with `error` set, when there is
// not enough memory.
bool ReserveImage(std::int64_t width, std::int64_t height, std::int64_t channels, PredictionMemory& memory,
                  std::string& error) {
  std::int64_t count = 0;
  if (__builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, channels, &count) ||
      static_cast<std::uint64_t>(count) > SIZE_MAX / sizeof(float)) {
    error = "The result image is too large.";
    return false;
  }
  if (memory.image && memory.imageFloats == static_cast<std::size_t>(count)) return true;
  memory.image.reset();
  memory.imageFloats = 0;
  memory.image = AllocateResultFloats(static_cast<std::size_t>(count));
  if (!memory.image) {
    error = "Not enough memory for the result image (" + std::to_string(count * sizeof(float) >> 20) + " MB).";
    return false;
  }
  memory.imageFloats = static_cast<std::size_t>(count);
  return true;
}

Window TileWindow(const TileLayout& layout, std::int64_t tile) {
  const int column = static_cast<int>(tile % layout.columns);
  const int row = static_cast<int>(tile / layout.columns);
  return Window{layout.CoreX(column) - layout.margin, layout.CoreY(row) - layout.margin, layout.tileWidth,
                layout.tileHeight};
}

// The tiles of one prediction over `picture`, each network output's core
// written into `target` (the picture's width, the network's output channels,
// interleaved), which the first tile's output decides.
class TileRun {
 public:
  TileRun(Network& network, const InterleavedPixels& picture, const TileLayout& layout, int feedChannels,
          const ProgressReport& progress)
      : network_(network),
        picture_(picture),
        layout_(layout),
        feedChannels_(feedChannels),
        progress_(progress),
        caller_(std::this_thread::get_id()) {}

  // The network's output for `tile`; empty, with the failure recorded, when
  // the network fails or does not keep the tile's size.
  cv::Mat Output(Network::Instance& instance, std::int64_t tile) {
    const Window window = TileWindow(layout_, tile);
    const int shape[] = {1, feedChannels_, layout_.tileHeight, layout_.tileWidth};
    instance.input.create(4, shape, CV_32F);
    GatherPlanar(picture_, window, feedChannels_, instance.input.ptr<float>());
    cv::Mat output;
    try {
      output = network_.Forward(instance, {instance.input});
    } catch (const cv::Exception& failure) {
      Fail("The model failed on tile " + std::to_string(tile + 1) + " of " + std::to_string(layout_.TileCount()) +
           ": " + failure.msg);
      return {};
    }
    if (output.dims != 4 || output.size[0] != 1 || output.size[2] != layout_.tileHeight ||
        output.size[3] != layout_.tileWidth || output.type() != CV_32F || !output.isContinuous() ||
        (outputChannels_ != 0 && output.size[1] != outputChannels_)) {
      Fail("The model does not turn an image into an image of the same size, so it cannot run by tiles.");
      return {};
    }
    return output;
  }

  void Write(const cv::Mat& output, std::int64_t tile, float* target) const {
    const Window window = TileWindow(layout_, tile);
    ScatterInterleaved(output.ptr<float>(), window, output.size[1], window.left + layout_.margin,
                       window.top + layout_.margin, layout_.coreWidth, layout_.coreHeight, target, layout_.width);
  }

  void SetOutputChannels(int channels) { outputChannels_ = channels; }

  // Runs tiles first..last-1 on one borrowed copy of the network; called on
  // several threads at once. Progress goes out only from the calling thread.
  void RunTiles(std::int64_t first, std::int64_t last, float* target) {
    try {
      Network::Lease instance = network_.Borrow();
      for (std::int64_t tile = first; tile < last && !stop_; ++tile) {
        const cv::Mat output = Output(*instance, tile);
        if (output.empty()) return;
        Write(output, tile, target);
        const std::int64_t finished = ++finished_;
        if (std::this_thread::get_id() == caller_) Report(finished);
      }
    } catch (const cv::Exception& failure) {
      Fail("The model cannot run: " + failure.msg);
    } catch (const std::bad_alloc&) {
      Fail("Not enough memory.");
    }
  }

  void TileDone() { Report(++finished_); }
  // The last report, 100, unless the caller's thread has already made it.
  void Finish() {
    if (!stop_ && lastReported_ < layout_.TileCount()) Report(layout_.TileCount());
  }

  bool StopRequested() const { return stopRequested_; }
  bool Failed(std::string& error) const {
    std::lock_guard guard(failureLock_);
    if (failure_.empty()) return false;
    error = failure_;
    return true;
  }

 private:
  void Fail(std::string text) {
    std::lock_guard guard(failureLock_);
    if (failure_.empty()) failure_ = std::move(text);
    stop_ = true;
  }

  // On the calling thread only.
  void Report(std::int64_t finished) {
    lastReported_ = finished;
    if (progress_.StopRequested(100.0f * float(finished) / float(layout_.TileCount()))) {
      stopRequested_ = true;
      stop_ = true;
    }
  }

  Network& network_;
  const InterleavedPixels& picture_;
  const TileLayout& layout_;
  const int feedChannels_;
  const ProgressReport& progress_;
  const std::thread::id caller_;
  int outputChannels_ = 0;
  std::atomic<std::int64_t> finished_{0};
  std::atomic<bool> stop_{false};
  bool stopRequested_ = false;     // on the calling thread only
  std::int64_t lastReported_ = 0;  // likewise
  mutable std::mutex failureLock_;
  std::string failure_;
};

}  // namespace

bool PredictByTiles(Network& network, const InterleavedPixels& photo, const TileArguments& tiles,
                    const ProgressReport& progress, PredictionMemory& memory, CorvaneImage& result,
                    std::string& error) {
  memory.bytes = {};
  memory.output.release();
  result = CorvaneImage{};
  if (!CheckNetworkReady(network, error) || !CheckPhoto(photo, error)) return false;
  const WorkingScale scale = ScaleFor(photo.width, photo.height, tiles.tileCount);
  const TileRequest request{scale.width,      scale.height,    tiles.tileSize,    tiles.tileStep,
                            tiles.tileCount,  network.reach(), network.onOpenCl()};
  TileLayout layout;
  if (!PlanTiles(request, layout, error)) return false;
  const int feedChannels = ChannelsToFeed(network, 0, photo.channels, error);
  if (feedChannels == 0) return false;
  if (progress.StopRequested(0.0f)) return false;

  InterleavedPixels picture = photo;
  if (scale.Reduced()) {
    const int type = photo.floats != nullptr ? CV_32FC(photo.channels) : CV_8UC(photo.channels);
    ReducePhoto(photo, scale,
                memory.reducedPhoto.Shape(static_cast<int>(scale.height), static_cast<int>(scale.width), type));
    picture = PixelsOf(memory.reducedPhoto.matrix());
  }
  TileRun run(network, picture, layout, feedChannels, progress);

  // The first tile alone tells the output's channels, and so the memory it needs.
  float* target = nullptr;
  int outputChannels = 0;
  {
    Network::Lease instance = network.Borrow();
    const cv::Mat output = run.Output(*instance, 0);
    if (run.Failed(error)) return false;
    outputChannels = output.size[1];
    run.SetOutputChannels(outputChannels);
    // At a reduced scale the photo-sized result is needed only by the
    // bring-back: it is made then, not while the tiles run.
    if (!scale.Reduced() && !ReserveImage(photo.width, photo.height, outputChannels, memory, error)) return false;
    if (scale.Reduced()) {
      target = memory.reducedOutput
                   .Shape(static_cast<int>(layout.height), static_cast<int>(layout.width), CV_32FC(outputChannels))
                   .ptr<float>();
    } else {
      target = memory.image.get();
    }
    run.Write(output, 0, target);
    run.TileDone();
  }

  const std::int64_t tileCount = layout.TileCount();
  const int atOnce = network.onOpenCl() ? 1 : layout.TilesAtOnce(cv::getNumThreads());
  if (atOnce > 1 && tileCount > 2) {
    // Small tiles side by side, one per thread; the network's own layers then
    // run on the thread that runs the tile.
    const int stripes = static_cast<int>(atOnce >= cv::getNumThreads() ? tileCount - 1 : atOnce);
    const double perStripe = double(tileCount - 1) / stripes;
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
      for (int stripe = range.start; stripe < range.end; ++stripe) {
        run.RunTiles(1 + static_cast<std::int64_t>(stripe * perStripe),
                     1 + static_cast<std::int64_t>((stripe + 1) * perStripe), target);
      }
    }, stripes);
  } else {
    run.RunTiles(1, tileCount, target);
  }
  if (run.StopRequested() || run.Failed(error)) return false;
  run.Finish();
  if (run.StopRequested()) return false;

  if (scale.Reduced()) {
    // The copies' working memory goes before the photo-sized result comes.
    network.KeepOneCopy();
    if (!ReserveImage(photo.width, photo.height, outputChannels, memory, error)) return false;
    // The reduced pictures go row by row as the result fills, so the three
    // are never whole at once.
    BringBack(photo, picture, feedChannels, memory.reducedOutput.matrix(), memory.image.get(),
              [&memory](std::int64_t firstStillRead) {
                const int row = static_cast<int>(firstStillRead);
                memory.reducedPhoto.LetRowsGo(row);
                memory.reducedOutput.LetRowsGo(row);
              });
  }
  result = CorvaneImage{static_cast<std::int32_t>(photo.width), static_cast<std::int32_t>(photo.height),
                        outputChannels, memory.image.get()};
  return true;
}

const float* PredictWhole(Network& network, const std::vector<InterleavedPixels>& inputs, PredictionMemory& memory,
                          std::string& error) {
  memory.Release();
  if (!CheckNetworkReady(network, error)) return nullptr;
  const std::size_t expected = network.summary().inputs.size();
  if (inputs.size() != expected) {
    error = "The model has " + std::to_string(expected) + (expected == 1 ? " input" : " inputs") + ", not " +
            std::to_string(inputs.size()) + ".";
    return nullptr;
  }
  std::vector<cv::Mat> blobs;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InterleavedPixels& photo = inputs[i];
    if (!CheckPhoto(photo, error)) return nullptr;
    if (photo.width > INT32_MAX || photo.height > INT32_MAX) {
      error = "The image is too large.";
      return nullptr;
    }
    const int feedChannels = ChannelsToFeed(network, i, photo.channels, error);
    if (feedChannels == 0) return nullptr;
    blobs.push_back(PlanarBlob(feedChannels, static_cast<int>(photo.height), static_cast<int>(photo.width)));
    GatherPlanar(photo, Window{0, 0, static_cast<int>(photo.width), static_cast<int>(photo.height)}, feedChannels,
                 blobs.back().ptr<float>());
  }
  cv::Mat output;
  try {
    Network::Lease instance = network.Borrow();
    output = network.Forward(*instance, blobs).clone();
  } catch (const cv::Exception& failure) {
    error = "The model failed: " + failure.msg;
    return nullptr;
  }
  if (output.empty() || output.type() != CV_32F) {
    error = "The model gave no float output.";
    return nullptr;
  }
  memory.output = output;
  return memory.output.ptr<float>();
}

}  // namespace corvane
