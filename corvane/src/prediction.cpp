#include "prediction.h"

#include <new>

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
  memory.image.reset(new (std::nothrow) float[static_cast<std::size_t>(count)]);
  if (!memory.image) {
    error = "Not enough memory for the result image (" + std::to_string(count * sizeof(float) >> 20) + " MB).";
    return false;
  }
  memory.imageFloats = static_cast<std::size_t>(count);
  return true;
}

}  // namespace

bool PredictByTiles(Network& network, const InterleavedPixels& photo, const TileRequest& request,
                    const ProgressReport& progress, PredictionMemory& memory, CorvaneImage& result,
                    std::string& error) {
  memory.bytes = {};
  memory.output.release();
  result = CorvaneImage{};
  TileLayout layout;
  if (!CheckNetworkReady(network, error) || !CheckPhoto(photo, error) || !PlanTiles(request, layout, error)) {
    return false;
  }
  const int feedChannels = ChannelsToFeed(network, 0, photo.channels, error);
  if (feedChannels == 0) return false;

  const int inputShape[] = {1, feedChannels, layout.tileHeight, layout.tileWidth};
  memory.tileInput.create(4, inputShape, CV_32F);
  int outputChannels = 0;
  const std::int64_t tileCount = layout.TileCount();
  if (progress.StopRequested(0.0f)) return false;
  for (std::int64_t tile = 0; tile < tileCount; ++tile) {
    const int column = static_cast<int>(tile % layout.columns);
    const int row = static_cast<int>(tile / layout.columns);
    const std::int64_t coreLeft = layout.CoreX(column);
    const std::int64_t coreTop = layout.CoreY(row);
    const Window window{coreLeft - layout.margin, coreTop - layout.margin, layout.tileWidth, layout.tileHeight};
    GatherPlanar(photo, window, feedChannels, memory.tileInput.ptr<float>());

    cv::Mat output;
    try {
      output = network.Forward({memory.tileInput});
    } catch (const cv::Exception& failure) {
      error = "The model failed on tile " + std::to_string(tile + 1) + " of " + std::to_string(tileCount) + ": " +
              failure.msg;
      return false;
    }
    if (output.dims != 4 || output.size[0] != 1 || output.size[2] != layout.tileHeight ||
        output.size[3] != layout.tileWidth || output.type() != CV_32F || !output.isContinuous()) {
      error = "The model does not turn an image into an image of the same size, so it cannot run by tiles.";
      return false;
    }
    if (tile == 0) {
      outputChannels = output.size[1];
      if (!ReserveImage(photo.width, photo.height, outputChannels, memory, error)) return false;
    }
    ScatterInterleaved(output.ptr<float>(), window, outputChannels, coreLeft, coreTop, layout.coreWidth,
                       layout.coreHeight, memory.image.get(), photo.width);
    if (progress.StopRequested(100.0f * float(tile + 1) / float(tileCount))) return false;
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
    output = network.Forward(blobs);
  } catch (const cv::Exception& failure) {
    error = "The model failed: " + failure.msg;
    return nullptr;
  }
  if (output.empty() || output.type() != CV_32F) {
    error = "The model gave no float output.";
    return nullptr;
  }
  memory.output = output.clone();
  return memory.output.ptr<float>();
}

}  // namespace corvane
