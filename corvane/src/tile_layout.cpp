#include "tile_layout.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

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
  core = std::clamp<std::int64_t>(core, 1, length);
  return {core + 2 * margin, core, CeilDiv(length, core)};
}

// Evens the cores out: the same number of tiles, the smallest core that covers.
Extent Evened(std::int64_t length, const Extent& extent, std::int64_t margin) {
  return Across(length, CeilDiv(length, extent.count), margin);
}

}  // namespace

std::int64_t TileLayout::CoreX(int column) const {
  return std::min<std::int64_t>(std::int64_t{column} * coreWidth, width - coreWidth);
}

std::int64_t TileLayout::CoreY(int row) const {
  return std::min<std::int64_t>(std::int64_t{row} * coreHeight, height - coreHeight);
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
  const std::int64_t margin = (std::int64_t{request.tileSize} - request.tileStep) / 2;
  const std::int64_t paddedWidth = width + 2 * margin;
  const std::int64_t paddedHeight = height + 2 * margin;

  Extent across{};
  Extent down{};
  if (request.tileCount < 0) {
    const std::int64_t core = request.tileSize - 2 * margin;
    across = Across(width, core, margin);
    down = Across(height, core, margin);
  } else if (paddedWidth <= kTilePixelBudget && paddedHeight <= kTilePixelBudget &&
             paddedWidth * paddedHeight <= kTilePixelBudget) {
    across = Across(width, width, margin);
    down = Across(height, height, margin);
  } else {
    const auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(kTilePixelBudget)));
    const std::int64_t tileWidth = std::max(side, 2 * margin + kMinimumCore);
    across = Evened(width, Across(width, tileWidth - 2 * margin, margin), margin);
    const std::int64_t tileHeight = std::max(kTilePixelBudget / across.tile, 2 * margin + kMinimumCore);
    down = Evened(height, Across(height, tileHeight - 2 * margin, margin), margin);
  }

  if (across.tile > kMaxTilePixels || down.tile > kMaxTilePixels || across.tile * down.tile > kMaxTilePixels) {
    error = "Tiles of " + std::to_string(across.tile) + " x " + std::to_string(down.tile) +
            " pixels (tile size " + std::to_string(request.tileSize) + ", step " + std::to_string(request.tileStep) +
            ") need more memory than the library allows.";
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
  if (n == 1) return 0;
  const std::int64_t period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

}  // namespace corvane
