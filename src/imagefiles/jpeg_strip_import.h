// A JPEG photo decoded a band of rows at a time straight into its float
// image, turned upright on the way: the decoded 8-bit picture is never whole
// in memory, and the bands already decoded are converted on other threads
// while the decoder goes on with the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imagefiles/cmyk_conversion.h"
#include "imagefiles/grey_conversion.h"
#include "imagefiles/jpeg_decoding.h"
#include "pixels/image_buffer.h"

namespace tarsel {

// Where the pixels of stored row `y` of a width × height picture stored in
// EXIF `orientation` land in the upright picture: stored pixel (x, y) is
// upright pixel start + x × step, counting pixels row by row of the upright
// picture (whose width is the stored height for orientations 5 to 8).
// Orientations outside 2..8 keep the picture as stored.
struct RowPlacement {
  std::int64_t start = 0;
  std::int64_t step = 1;
  bool operator==(const RowPlacement&) const = default;
};
RowPlacement StoredRowPlacement(int orientation, std::int64_t width, std::int64_t height, std::int64_t y);

struct JpegStripOutcome {
  bool decoded = false;  // false: not one row could be decoded (the decoder's Failure() says why)
  // Rows the file lacks or could not give (grey in the picture, as libjpeg
  // makes them), or libjpeg's warning: why. Empty when the picture is whole.
  std::string damage;
};

// Told, on any thread, that rows [begin, end) of the upright picture hold
// their final values.
using UprightRowsPlaced = std::function<void(std::int64_t begin, std::int64_t end)>;

// How the decoder's samples become the picture's colours: a grey photo's
// levels through its grey profile's conversion when it has one, else as
// they are; a CMYK photo's inks through theirs (the formula's when none is
// given).
struct JpegSampleColours {
  const GreyConversion* grey = nullptr;
  const CmykConversion* inks = nullptr;
};

// Decodes the picture of `decoder` (started, at full size) into `image`: R,
// G, B floats (v / 255; grey in all three; see JpegSampleColours), upright
// by `orientation`. `image` must already hold 3 channels at the upright
// size. `rowsPlaced` (may be empty) hears of each band as it is placed when
// the orientation keeps rows as rows (1 to 4); turned a quarter (5 to 8), a
// band fills columns and no row is whole before the end, and it hears
// nothing.
JpegStripOutcome DecodeJpegInto(JpegDecoder& decoder, ImageBuffer& image, int orientation,
                                const UprightRowsPlaced& rowsPlaced = {}, JpegSampleColours colours = {});

}  // namespace tarsel
