// Where the tiles of a tiled prediction lie. The picture is reflect-padded by a
// margin on every side; each tile is a window of the padded picture, and only
// its core (the tile less the margin on every side) is written to the result.
// When the network's reach is within the margin, every core pixel is then
// exactly what one pass over the whole padded picture would give.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The library's own tiles on the processor: cores of about this side, so that
// each thread's tile and the network's intermediate images stay a few
// megabytes, and many tiles keep every thread busy.
inline constexpr int kProcessorTileCore = 256;
// The library's own tiles on an OpenCL device: the whole padded picture when it
// has at most this many pixels, else near-square tiles of about that area.
inline constexpr std::int64_t kDeviceTilePixels = std::int64_t{4} << 20;
// The budget of a request. One tile, margins included, may hold at most this
// many pixels (the retouching network needs about 90 bytes of working memory
// a tile pixel, so 4 megapixels take about 370 MB) ...
inline constexpr std::int64_t kMaxTilePixels = std::int64_t{4} << 20;
// ... and all tiles together, each counted as its pixels plus kTileOverhead for
// running the network once, may come to at most this many times the pixels of
// the padded picture, so that overlapping or tiny tiles cannot multiply the work.
inline constexpr double kMaxWorkRatio = 8.0;
inline constexpr std::int64_t kTileOverhead = 1024;
// The tiles that run at the same time hold at most this many pixels together.
inline constexpr std::int64_t kTilePixelsAtOnce = std::int64_t{4} << 20;

struct TileRequest {
  std::int64_t width = 0;   // of the picture the network works on
  std::int64_t height = 0;
  std::int32_t tileSize = 0;   // the caller's tile side, overlap included
  std::int32_t tileStep = 0;   // the caller's step: tileSize less the overlap
  std::int32_t tileCount = 0;  // negative: use tiles of exactly tileSize
  int reach = -1;              // the network's reach in pixels, -1 when unknown
  bool onDevice = false;       // large tiles for an OpenCL device, else small ones for the processor's threads
};

// All tiles have the same size, so the network is set up once per picture. The
// last column and row of cores are moved back inside the picture rather than
// shortened; the pixels they write twice get the same values again.
struct TileLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int margin = 0;
  int tileWidth = 0;  // network input, margins included
  int tileHeight = 0;
  int coreWidth = 0;
  int coreHeight = 0;
  int columns = 0;
  int rows = 0;

  std::int64_t TileCount() const { return std::int64_t{columns} * rows; }
  std::int64_t TilePixels() const { return std::int64_t{tileWidth} * tileHeight; }
  // Photo coordinates of the top-left core pixel of tile (column, row); the
  // tile itself starts `margin` pixels further up and left.
  std::int64_t CoreX(int column) const;
  std::int64_t CoreY(int row) const;
  // How many tiles may run at the same time on `threads` threads.
  int TilesAtOnce(int threads) const;
};

// Plans the tiles for `request`. The margin is half the overlap
// (tileSize - tileStep) / 2, or the network's reach when that is smaller. With
// a negative tile count the tiles have exactly the requested size (clipped to
// the padded picture). Otherwise the library chooses: on the processor, cores
// of about kProcessorTileCore pixels (more for a wide margin); on a device, the
// whole padded picture when it has at most kDeviceTilePixels, else near-square
// tiles of about that area; either evened out so that all cores are alike.
// False, with `error` set, for an empty picture, a size or step that is not
// positive, a step above the size, a tile above kMaxTilePixels or tiles that
// together would cost more than kMaxWorkRatio times the padded picture.
// Only arithmetic: a refusal costs nothing.
bool PlanTiles(const TileRequest& request, TileLayout& layout, std::string& error);

// The index that position `i` (which may lie outside 0..n-1) reads under
// reflection about the first and last pixel without repeating them
// (…, 2, 1, 0, 1, 2, …, n-2, n-1, n-2, …). n must be at least 1.
std::int64_t ReflectIndex(std::int64_t i, std::int64_t n);

}  // namespace corvane
