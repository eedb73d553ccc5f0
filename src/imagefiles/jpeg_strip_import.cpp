#include "imagefiles/jpeg_strip_import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imagefiles/band_pipeline.h"
#include "imagefiles/pixel_conversion.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

// Rows per band: an MCU row of a subsampled photo, and a band of a
// 24-megapixel one (about 290 KB) stays in a core's cache from its decoding
// to its conversion.
constexpr std::int64_t kBandRows = 16;
// What libjpeg gives for rows it cannot decode.
constexpr std::uint8_t kMissingLevel = 0x80;

// Converts stored row `y` (B, G, R bytes or grey) into the upright picture.
void PlaceRow(const std::uint8_t* row, int bytesPerPixel, std::int64_t width, const RowPlacement& placement,
              float* picture) {
  const std::array<float, 256>& values = ByteValues();
  float* out = picture + placement.start * 3;
  const std::int64_t step = placement.step * 3;
  if (bytesPerPixel == 1) {
    for (std::int64_t x = 0; x < width; ++x, out += step) out[0] = out[1] = out[2] = values[row[x]];
    return;
  }
  for (std::int64_t x = 0; x < width; ++x, row += 3, out += step) {
    out[0] = values[row[2]];
    out[1] = values[row[1]];
    out[2] = values[row[0]];
  }
}

}  // namespace

RowPlacement StoredRowPlacement(int orientation, std::int64_t width, std::int64_t height, std::int64_t y) {
  const std::int64_t w = width, h = height;
  switch (orientation) {
    case 2: return {y * w + w - 1, -1};              // mirrored left to right
    case 3: return {(h - 1 - y) * w + w - 1, -1};    // turned half round
    case 4: return {(h - 1 - y) * w, 1};             // mirrored top to bottom
    case 5: return {y, h};                           // mirrored across the main diagonal
    case 6: return {h - 1 - y, h};                   // turned a quarter clockwise to be upright
    case 7: return {(w - 1) * h + h - 1 - y, -h};    // mirrored across the other diagonal
    case 8: return {(w - 1) * h + y, -h};            // turned a quarter anticlockwise to be upright
    default: return {y * w, 1};
  }
}

JpegStripOutcome DecodeJpegInto(JpegDecoder& decoder, ImageBuffer& image, int orientation,
                                const UprightRowsPlaced& rowsPlaced) {
  const std::int64_t width = decoder.OutputWidth(), height = decoder.OutputHeight();
  const int bytesPerPixel = decoder.OutputBytesPerPixel();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
  const int threads = ProcessorThreads();
  // A slot for each converting thread, one being decoded, and one spare so
  // that the decoder need not wait for the slowest conversion.
  const int slots = threads + 2;
  std::vector<std::uint8_t> buffers(static_cast<std::size_t>(slots) * kBandRows * rowBytes);
  const std::int64_t bands = (height + kBandRows - 1) / kBandRows;
  bool broken = false;  // by the serial stage only

  auto rowsOf = [&](std::int64_t band) { return std::min(kBandRows, height - band * kBandRows); };
  // Turned a quarter (5 to 8), a band fills columns; upside down (3 and 4),
  // the stored rows fill the picture from the bottom.
  const bool rowsKept = orientation < 5 || orientation > 8;
  const bool bottomUp = orientation == 3 || orientation == 4;
  auto rowOfSlot = [&](int slot, std::int64_t k) {
    return buffers.data() + (static_cast<std::size_t>(slot) * kBandRows + static_cast<std::size_t>(k)) * rowBytes;
  };

  const std::int64_t completed = RunSerialThenParallelBands(
      bands, slots, threads,
      [&](std::int64_t band, int slot) {
        const std::int64_t rows = rowsOf(band);
        std::uint8_t* pointers[kBandRows];
        for (std::int64_t k = 0; k < rows; ++k) pointers[k] = rowOfSlot(slot, k);
        const int decoded = broken ? 0 : decoder.ReadRows(pointers, static_cast<int>(rows));
        if (band == 0 && decoded == 0) return false;  // nothing of the picture at all
        if (decoded < rows) broken = true;
        for (std::int64_t k = decoded; k < rows; ++k) std::memset(pointers[k], kMissingLevel, rowBytes);
        return true;
      },
      [&](std::int64_t band, int slot) {
        for (std::int64_t k = 0; k < rowsOf(band); ++k) {
          const std::int64_t y = band * kBandRows + k;
          PlaceRow(rowOfSlot(slot, k), bytesPerPixel, width, StoredRowPlacement(orientation, width, height, y),
                   image.data);
        }
        if (rowsPlaced && rowsKept) {
          const std::int64_t first = band * kBandRows, end = first + rowsOf(band);
          if (bottomUp)
            rowsPlaced(height - end, height - first);
          else
            rowsPlaced(first, end);
        }
      });

  JpegStripOutcome outcome;
  outcome.decoded = completed > 0;
  if (outcome.decoded) outcome.damage = broken ? decoder.Failure() : decoder.Warning();
  return outcome;
}

}  // namespace tarsel
