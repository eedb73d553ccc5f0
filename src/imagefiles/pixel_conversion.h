// Moving pixels between FreeImage bitmaps and float ImageBuffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imagefiles/library_handles.h"
#include "pixels/image_buffer.h"

namespace tarsel {

// Values per pixel of a bitmap as ImportPixels reads it: 1, 3 or 4, or -1 for
// a kind it cannot read (1-, 4- and 16-bit standard bitmaps among others).
// Only the bits per pixel decide for the non-standard types.
int ChannelCountOfBitmap(FIBITMAP* bitmap);

// Every byte as the float that ImportPixels makes of an 8-bit sample (k / 255).
const std::array<float, 256>& ByteValues();

// Fills `destination` (already allocated with the bitmap's width, height and
// `channels`) from bitmap bits: 8-bit samples are divided by 255, 16-bit ones
// by 65535, 32-bit floats are copied. For 8 bits the pixel's red, green and
// blue bytes are at the given indices (alpha at 3); for fewer than three
// channels the one sample is used. A pitch of 0 means tightly packed rows.
// With `flipRows` the source's last row lands at the top of the buffer, which
// turns FreeImage's bottom-up rows into the buffer's top-down order. Other
// bit depths write nothing.
void ImportPixels(const std::uint8_t* sourceBits, ImageBuffer& destination, int bitsPerChannel, std::int64_t pitch,
                  int channels, int redIndex, int greenIndex, int blueIndex, bool flipRows);

// `count` pixels of R, G, B 16-bit values as B, G, R bytes, rounded.
void Rgb16ToBgr8(const std::uint16_t* rgb, std::uint8_t* bgr, std::size_t count);

// A one-channel float image as 4-byte B, G, R, A pixels (grey replicated,
// A = 255), each value rounded to nearest after scaling. Source row r goes to
// destination row height − 1 − r, which keeps the picture upright in a
// bottom-up 32-bit bitmap.
void ExportGrayToBgra8(const float* source, std::uint8_t* destination, std::int32_t width, std::int32_t height,
                       float scale);

// A four-channel float image as 4-byte B, G, R, A pixels, rows reversed as in
// ExportGrayToBgra8, each value truncated after scaling. Alpha is the
// converted alpha with `keepAlpha`, else 255.
void ExportRgbaToBgra8(const float* source, std::uint8_t* destination, std::int32_t width, std::int32_t height,
                       bool keepAlpha, float scale);

// Copies the alpha of every pixel of `source` into `destination`; both must
// be 4-channel images of the same size, else nothing is written.
void CopyAlphaChannel(const ImageBuffer& source, ImageBuffer& destination);

// One row of a float image of `channels` (1, 3 or 4) as 8-bit pixels of
// `pixelBytes` (3 or 4): B, G, R and, with 4 bytes, A. Each value is
// truncated after × 255 and clamped; grey is replicated; alpha is the
// source's with `keepAlpha` and 4 channels, else 255.
void ExportRowToBgr8(const float* source, int channels, std::uint8_t* destination, std::int64_t width,
                     int pixelBytes, bool keepAlpha);

// One row of a float image of `channels` (1, 3 or 4) as 16-bit samples R, G,
// B and, with `withAlpha`, A; each value truncated after × 65535 and
// clamped. Alpha is 65535 for a source without one.
void ExportRowToRgb16(const float* source, int channels, std::uint16_t* destination, std::int64_t width,
                      bool withAlpha);

}  // namespace tarsel
