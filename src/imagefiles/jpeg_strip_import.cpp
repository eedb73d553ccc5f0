#include "imagefiles/jpeg_strip_import.h"

#include <algorithm>
#include <array>
#include <memory>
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

// Converts stored row `y` (B, G, R bytes, grey, or C, M, Y, K bytes whose
// R, G, B go through `rgb`, a row of the slot's own) into the upright
// picture.
void PlaceRow(const std::uint8_t* row, int bytesPerPixel, std::int64_t width, const RowPlacement& placement,
              const JpegSampleColours& colours, std::uint16_t* rgb, float* picture) {
  const std::array<float, 256>& values = ByteValues();
  float* out = picture + placement.start * 3;
  const std::int64_t step = placement.step * 3;
  if (bytesPerPixel == 1 && colours.grey != nullptr) {
    for (std::int64_t x = 0; x < width; ++x, out += step) {
      const std::array<float, 3>& colour = colours.grey->OfLevel(static_cast<std::uint16_t>(row[x] * 257));
      out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
    }
    return;
  }
  if (bytesPerPixel == 1) {
    for (std::int64_t x = 0; x < width; ++x, out += step) out[0] = out[1] = out[2] = values[row[x]];
    return;
  }
  if (bytesPerPixel == 4) {
    colours.inks->ToRgb16(row, rgb, static_cast<std::size_t>(width));
    for (std::int64_t x = 0; x < width; ++x, rgb += 3, out += step) {
      out[0] = rgb[0] / 65535.0f;
      out[1] = rgb[1] / 65535.0f;
      out[2] = rgb[2] / 65535.0f;
    }
    return;
  }
  for (std::int64_t x = 0; x < width; ++x, row += 3, out += step) {
    out[0] = values[row[2]];
    out[1] = values[row[1]];
    out[2] = values[row[0]];
  }
}

// A stored row the file does not hold, grey as libjpeg makes such rows of
// every kind of photo.
void PlaceMissingRow(std::int64_t width, const RowPlacement& placement, float* picture) {
  const float grey = ByteValues()[kMissingLevel];
  float* out = picture + placement.start * 3;
  for (std::int64_t x = 0; x < width; ++x, out += placement.step * 3) out[0] = out[1] = out[2] = grey;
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
                                const UprightRowsPlaced& rowsPlaced, JpegSampleColours colours) {
  const std::int64_t width = decoder.OutputWidth(), height = decoder.OutputHeight();
  const int bytesPerPixel = decoder.OutputBytesPerPixel();
  std::unique_ptr<CmykConversion> formula;
  if (bytesPerPixel == 4 && colours.inks == nullptr) {
    std::string unused;
    formula = CmykConversion::Make({}, kJpegCmyk, unused);
    colours.inks = formula.get();
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
  const int threads = ProcessorThreads();
  // A slot for each converting thread, one being decoded, and one spare so
  // that the decoder need not wait for the slowest conversion.
  const int slots = threads + 2;
  std::vector<std::uint8_t> buffers(static_cast<std::size_t>(slots) * kBandRows * rowBytes);
  std::vector<int> decodedRows(static_cast<std::size_t>(slots), 0);  // of the band in each slot
  // A CMYK row's R, G, B on its way into the picture, one row for each slot.
  std::vector<std::uint16_t> rgbRows(bytesPerPixel == 4 ? static_cast<std::size_t>(slots * width * 3) : 0);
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
        decodedRows[slot] = decoded;
        return true;
      },
      [&](std::int64_t band, int slot) {
        for (std::int64_t k = 0; k < rowsOf(band); ++k) {
          const std::int64_t y = band * kBandRows + k;
          const RowPlacement placement = StoredRowPlacement(orientation, width, height, y);
          if (k < decodedRows[slot]) {
            PlaceRow(rowOfSlot(slot, k), bytesPerPixel, width, placement, colours,
                     rgbRows.data() + static_cast<std::size_t>(slot * width * 3), image.data);
          } else {
            PlaceMissingRow(width, placement, image.data);
          }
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
