/*
 * Turns a tile request into a layout by arithmetic alone: PlanTiles checks the request, derives
 * the margin, picks a core size per mode that Across and Evened turn into tile sides and counts,
 * then refuses layouts over the per-tile pixel or total work budget. TileLayout places each core,
 * and ReflectIndex maps padded positions back into the picture.
 */
#include "tile_layout.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// For positive b only: CeilDiv(1000, 256) is 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// The smallest core the library's own layout uses, so that a large margin does
// not leave tiles that are nearly all overlap.
constexpr std::int64_t kMinimumCore = 256;

struct Extent {
  std::int64_t tile;
  std::int64_t core;
  std::int64_t count;
};

// Cores of `core` pixels across a photo side of `length`, with the given margin.
Extent Across(std::int64_t length, std::int64_t core, std::int64_t margin) {
  // A core wider than the side becomes one core over the whole side.
  core = std::clamp<std::int64_t>(core, 1, length);
  return {core + 2 * margin, core, CeilDiv(length, core)};
}

// Evens the cores out: the same number of tiles, the smallest core that covers.
Extent Evened(std::int64_t length, const Extent& extent, std::int64_t margin) {
  // A side of 1000 with cores of 256 needs 4; evened, the cores are 250 and still 4.
  return Across(length, CeilDiv(length, extent.count), margin);
}

}  // namespace

std::int64_t TileLayout::CoreX(int column) const {
  // Past the edge the core is pulled back: width 1000, core 300, column 3 starts at 700, not 900.
  return std::min<std::int64_t>(std::int64_t{column} * coreWidth, width - coreWidth);
}

std::int64_t TileLayout::CoreY(int row) const {
  return std::min<std::int64_t>(std::int64_t{row} * coreHeight, height - coreHeight);
}

int TileLayout::TilesAtOnce(int threads) const {
  // 512 x 512 tiles fit 16 in the budget, then capped by the threads and never below 1.
  const std::int64_t fitting = kTilePixelsAtOnce / std::max<std::int64_t>(TilePixels(), 1);
  return static_cast<int>(std::clamp<std::int64_t>(fitting, 1, std::max(threads, 1)));
}

bool PlanTiles(const TileRequest& request, TileLayout& layout, std::string& error) {
  const std::int64_t width = request.width;
  const std::int64_t height = request.height;
  if (width <= 0 || height <= 0) {
    error = "The image is empty.";
    return false;
  }
  if (request.tileSize <= 0 || request.tileStep <= 0 || request.tileStep > request.tileSize) {
    error = "Invalid tile size " + std::to_string(request.tileSize) + " with step " +
            std::to_string(request.tileStep) + ": both must be positive and the step at most the size.";
    return false;
  }
  // Size 512 with step 448 gives 32; an odd overlap rounds down.
  std::int64_t margin = (std::int64_t{request.tileSize} - request.tileStep) / 2;
  // Beyond the network's reach a wider margin changes nothing but the work.
  if (request.reach >= 0) margin = std::min<std::int64_t>(margin, request.reach);
  const std::int64_t paddedWidth = width + 2 * margin;
  const std::int64_t paddedHeight = height + 2 * margin;

  Extent across{};
  Extent down{};
  if (request.tileCount < 0) {
    // Exactly the requested side: 512 less twice 32 is 448, the step; a reach below the margin
    // widens the core instead.
    const std::int64_t core = request.tileSize - 2 * margin;
    across = Across(width, core, margin);
    down = Across(height, core, margin);
  } else if (!request.onDevice) {
    // A wide margin (a network of unknown reach) gets wider cores, so that
    // tiles are not mostly margin.
    const std::int64_t core = std::max<std::int64_t>(kProcessorTileCore, 4 * margin);
    across = Evened(width, Across(width, core, margin), margin);
    down = Evened(height, Across(height, core, margin), margin);
  } else if (paddedWidth <= kDeviceTilePixels && paddedHeight <= kDeviceTilePixels &&
             paddedWidth * paddedHeight <= kDeviceTilePixels) {
    across = Across(width, width, margin);
    down = Across(height, height, margin);
  } else {
    const auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(kDeviceTilePixels)));
    // The square root of kDeviceTilePixels is 2048; a wide margin still leaves a core of
    // kMinimumCore.
    const std::int64_t tileWidth = std::max(side, 2 * margin + kMinimumCore);
    across = Evened(width, Across(width, tileWidth - 2 * margin, margin), margin);
    // The height follows from the evened width so the area stays near the budget: width 5000 with
    // margin 32 gives tiles 1731 wide, so 2423 high.
    const std::int64_t tileHeight = std::max(kDeviceTilePixels / across.tile, 2 * margin + kMinimumCore);
    down = Evened(height, Across(height, tileHeight - 2 * margin, margin), margin);
  }

  const std::string tiles = "Tiles of " + std::to_string(across.tile) + " x " + std::to_string(down.tile) +
                            " pixels (tile size " + std::to_string(request.tileSize) + ", step " +
                            std::to_string(request.tileStep) + ")";
  // An exact tileSize of 4096 on a large picture makes tiles of 16 Mi pixels and is refused here.
  if (across.tile > kMaxTilePixels || down.tile > kMaxTilePixels || across.tile * down.tile > kMaxTilePixels) {
    error = tiles + " need more memory than the library allows: at most " + std::to_string(kMaxTilePixels >> 20) +
            " megapixels a tile, margins included.";
    return false;
  }
  // 1000 x 1000 with size 64 and step 8: margin 28, 125 x 125 tiles of 4096 + 1024 give 80,000,000
  // against 1056 x 1056, about 71 times, refused.
  const double work = double(across.count) * double(down.count) * (double(across.tile) * double(down.tile) + kTileOverhead);
  const double ratio = work / (double(paddedWidth) * double(paddedHeight));
  if (ratio > kMaxWorkRatio) {
    error = tiles + " would compute the picture " + std::to_string(static_cast<long long>(ratio)) +
            " times over; the library allows at most " + std::to_string(static_cast<int>(kMaxWorkRatio)) + ".";
    return false;
  }
  layout = TileLayout{width,
                      height,
                      static_cast<int>(margin),
                      static_cast<int>(across.tile),
                      static_cast<int>(down.tile),
                      static_cast<int>(across.core),
                      static_cast<int>(down.core),
                      static_cast<int>(across.count),
                      static_cast<int>(down.count)};
  return true;
}

std::int64_t ReflectIndex(std::int64_t i, std::int64_t n) {
  // With one pixel the period would be 0.
  if (n == 1) return 0;
  const std::int64_t period = 2 * (n - 1);
  // C++ % keeps the sign, so negatives are shifted into 0..period-1: n 4, i -1 gives 5, then 6 - 5
  // = 1.
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

}  // namespace corvane
