#include "imagefiles/save_thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixels/box_average.h"
#include "pixels/parallel_rows.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

// The box-averaged picture keeps this many times the thumbnail's size, so
// that FreeImage's own filter still makes the last step.
constexpr int kKeptFactor = 4;

// `picture` averaged over boxes of factor × factor pixels (the right and
// bottom remainders left out), in the same pixel layout.
BitmapPtr AverageInBoxes(FIBITMAP* picture, int factor) {
  const int bytesPerPixel = static_cast<int>(FreeImage_GetBPP(picture)) / 8;
  const int width = static_cast<int>(FreeImage_GetWidth(picture)) / factor;
  const int height = static_cast<int>(FreeImage_GetHeight(picture)) / factor;
  BitmapPtr reduced(FreeImage_Allocate(width, height, bytesPerPixel * 8, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                       FI_RGBA_BLUE_MASK));
  if (reduced == nullptr) return nullptr;
  std::vector<SourceSpan> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    columns[static_cast<std::size_t>(x)] = {std::int64_t{x} * factor, std::int64_t{x + 1} * factor};
  }
  const auto pitch = static_cast<std::int64_t>(FreeImage_GetPitch(picture));
  RunRowSlices(height, ProcessorThreads(), [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t row = begin; row < end; ++row) {
      const BoxRows<std::uint8_t> band{FreeImage_GetScanLine(picture, static_cast<int>(row * factor)), pitch, factor,
                                       bytesPerPixel, bytesPerPixel};
      AverageBoxRow(band, columns.data(), width, FreeImage_GetScanLine(reduced.get(), static_cast<int>(row)),
                    bytesPerPixel);
    }
  });
  return reduced;
}

}  // namespace

BitmapPtr MakeSaveThumbnail(FIBITMAP* picture, int size) {
  if (picture == nullptr || size <= 0) return nullptr;
  const int bitsPerPixel = static_cast<int>(FreeImage_GetBPP(picture));
  const int longer = static_cast<int>(std::max(FreeImage_GetWidth(picture), FreeImage_GetHeight(picture)));
  const int shorter = static_cast<int>(std::min(FreeImage_GetWidth(picture), FreeImage_GetHeight(picture)));
  const int factor = std::min(longer / (kKeptFactor * size), shorter);
  const bool reducible = FreeImage_GetImageType(picture) == FIT_BITMAP && (bitsPerPixel == 24 || bitsPerPixel == 32);
  if (!reducible || factor < 2) return BitmapPtr(FreeImage_MakeThumbnail(picture, size, TRUE));
  const BitmapPtr reduced = AverageInBoxes(picture, factor);
  if (reduced == nullptr) return nullptr;
  // Sized from the whole picture, as FreeImage sizes it (the boxes leave out
  // up to factor - 1 pixels at the edges).
  const double ratio = static_cast<double>(size) / longer;
  const int across = std::max(static_cast<int>(shorter * ratio + 0.5), 1);
  const bool wide = FreeImage_GetWidth(picture) > FreeImage_GetHeight(picture);
  BitmapPtr thumbnail(FreeImage_Rescale(reduced.get(), wide ? size : across, wide ? across : size, FILTER_BILINEAR));
  if (thumbnail != nullptr) FreeImage_CloneMetadata(thumbnail.get(), picture);
  return thumbnail;
}

}  // namespace tarsel
