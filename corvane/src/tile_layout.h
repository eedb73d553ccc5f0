// Where the tiles of a tiled prediction lie. The photo is reflect-padded by a
// margin on every side; each tile is a window of the padded photo, and only its
// core (the tile less the margin on every side) is written to the result. When
// the network's reach is within the margin, every core pixel is then exactly
// what one pass over the whole padded photo would give.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Padded-tile area that the library's own layout stays within. With the
// retouching network a tile's working memory is then at most about 1.6 GB,
// whatever the photo's size; a 24-megapixel photo takes two tiles.
inline constexpr std::int64_t kTilePixelBudget = std::int64_t{16} << 20;
// Largest tile area accepted at all (an explicit tile size, or a huge overlap).
inline constexpr std::int64_t kMaxTilePixels = std::int64_t{64} << 20;

struct TileRequest {
  std::int64_t width = 0;   // of the photo
  std::int64_t height = 0;
  std::int32_t tileSize = 0;   // the caller's tile side, overlap included
  std::int32_t tileStep = 0;   // the caller's step: tileSize less the overlap
  std::int32_t tileCount = 0;  // negative: use tiles of exactly tileSize
};

// All tiles have the same size, so the network is set up once per photo. The
// last column and row of cores are moved back inside the photo rather than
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
  // Photo coordinates of the top-left core pixel of tile (column, row); the
  // tile itself starts `margin` pixels further up and left.
  std::int64_t CoreX(int column) const;
  std::int64_t CoreY(int row) const;
};

// Plans the tiles for `request`. The margin is half the overlap
// (tileSize - tileStep) / 2. With a negative tile count the tiles have exactly
// the requested size (clipped to the padded photo). Otherwise the library
// chooses: the whole padded photo as one tile when it fits kTilePixelBudget,
// else near-square tiles of about that area, evened out so that all cores are
// alike. False, with `error` set, for an empty photo, a size or step that is
// not positive, a step above the size, or tiles above kMaxTilePixels.
bool PlanTiles(const TileRequest& request, TileLayout& layout, std::string& error);

// The index that position `i` (which may lie outside 0..n-1) reads under
// reflection about the first and last pixel without repeating them
// (…, 2, 1, 0, 1, 2, …, n-2, n-1, n-2, …). n must be at least 1.
std::int64_t ReflectIndex(std::int64_t i, std::int64_t n);

}  // namespace corvane
