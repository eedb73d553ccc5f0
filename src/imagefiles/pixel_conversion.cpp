/*
 * Converts pixels between FreeImage bitmap memory and float ImageBuffers whose samples run from 0
 * to 1. A caller sizes the buffer by ChannelCountOfBitmap, then ImportPixels fills it row by row,
 * on several threads for large pictures. The Export functions turn float rows back into 8-bit B,
 * G, R(, A) or 16-bit R, G, B(, A) samples. Rows are reversed wherever a bottom-up bitmap meets
 * the buffer's top-down order.
 */
#include "imagefiles/pixel_conversion.h"

#include <array>
#include <cstring>
#include <utility>

#include <FreeImage.h>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_clamp.h"
#include "pixels/thread_budget.h"

namespace tarsel {

// A standard bitmap holds 8-bit samples, so its bits per pixel divided by 8 give the channels.
// Other types are told apart by size alone: 48 bits are three 16-bit samples and 96 bits are three
// 32-bit floats.
int ChannelCountOfBitmap(FIBITMAP* bitmap) {
  const unsigned bits = FreeImage_GetBPP(bitmap);
  if (FreeImage_GetImageType(bitmap) == FIT_BITMAP) {
    switch (bits) {
      case 8: return 1;
      case 24: return 3;
      case 32: return 4;
      default: return -1;
    }
  }
  // Both 16 and 32 bits read as one sample here, whether it is a 16-bit integer or a 32-bit float.
  switch (bits) {
    case 16:
    case 32: return 1;
    case 48:
    case 96: return 3;
    case 64:
    case 128: return 4;
    default: return -1;
  }
}

void Rgb16ToBgr8(const std::uint16_t* rgb, std::uint8_t* bgr, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, rgb += 3, bgr += 3) {
    // Adding 128 before dividing by 257 rounds to the nearest byte: 65535 gives 255 and 32896
    // gives 128. Writing to 2 − c reverses R, G, B into B, G, R.
    for (int c = 0; c < 3; ++c) bgr[2 - c] = static_cast<std::uint8_t>((rgb[c] + 128u) / 257u);
  }
}

namespace {

// A small picture is converted on the calling thread alone.
constexpr std::int64_t kSmallPicturePixels = 1 << 20;

// Stores the first min(channels, 3) colour positions and, with four
// channels, alpha. A grey source gives its one sample to every position.
// Writing only the pixel's own positions keeps every write inside the pixel.
template <typename Sample>
void StorePixel(float* out, int channels, const Sample* in, const int (&colourIndex)[3], int alphaIndex, float divisor) {
  const int colours = channels < 3 ? channels : 3;
  for (int k = 0; k < colours; ++k) out[k] = static_cast<float>(in[colourIndex[k]]) / divisor;
  if (channels > 3) out[3] = static_cast<float>(in[alphaIndex]) / divisor;
}

// StorePixel for 8-bit samples.
void StoreBytePixel(float* out, int channels, const std::uint8_t* in, const int (&colourIndex)[3],
                    const std::array<float, 256>& values) {
  const int colours = channels < 3 ? channels : 3;
  for (int k = 0; k < colours; ++k) out[k] = values[in[colourIndex[k]]];
  // Alpha is read at byte 3 whatever the colour indices are.
  if (channels > 3) out[3] = values[in[3]];
}

}  // namespace

// Divided as StorePixel divides: looked up, the same values come without a
// division per sample.
const std::array<float, 256>& ByteValues() {
  static const std::array<float, 256> values = [] {
    std::array<float, 256> table{};
    // Each entry is i / 255, so entry 51 is 0.2, the same value StorePixel would compute.
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    return table;
  }();
  return values;
}

void ImportPixels(const std::uint8_t* sourceBits, ImageBuffer& destination, int bitsPerChannel, std::int64_t pitch,
                  int channels, int redIndex, int greenIndex, int blueIndex, bool flipRows) {
  // Arguments that cannot be converted return before any write, so the buffer keeps what it held.
  if (sourceBits == nullptr || destination.data == nullptr || channels <= 0 || channels > 4) return;
  if (bitsPerChannel != 8 && bitsPerChannel != 16 && bitsPerChannel != 32) return;
  const std::int64_t width = destination.width > 0 ? destination.width : 0;
  const std::int64_t height = destination.height > 0 ? destination.height : 0;
  // For example, 16-bit samples in three channels take 6 bytes per pixel, so a width of 100 with a
  // pitch of 0 reads 600-byte rows.
  const std::int64_t bytesPerPixel = static_cast<std::int64_t>(bitsPerChannel / 8) * channels;
  if (pitch == 0) pitch = bytesPerPixel * width;
  int colourIndex[3] = {redIndex, greenIndex, blueIndex};
  // A one-channel source reads sample 0 for every colour position.
  if (channels < 3) colourIndex[0] = colourIndex[1] = colourIndex[2] = 0;

  // Photo-sized: rows in slices on several threads (the conversion takes
  // longer than decoding the file).
  const int threads = width * height < kSmallPicturePixels ? 1 : ProcessorThreads();
  RunRowSlices(height, threads, [&](std::int64_t firstRow, std::int64_t endRow) {
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      // With flipRows, destination row 0 reads source row height − 1.
      const std::int64_t sourceRow = flipRows ? height - 1 - y : y;
      const std::uint8_t* row = sourceBits + sourceRow * pitch;
      // Destination rows are packed at width × channels floats, whatever the source pitch.
      float* out = destination.data + y * width * channels;
      if (bitsPerChannel == 32) {
        // Float samples are copied as they lie: the colour indices do not apply, so the source
        // must already be in the buffer's channel order.
        std::memcpy(out, row, static_cast<std::size_t>(width * channels) * sizeof(float));
        continue;
      }
      for (std::int64_t x = 0; x < width; ++x, out += channels) {
        if (bitsPerChannel == 16) {
          // 16-bit samples are stored R, G, B, A whatever the platform's byte order of 8-bit pixels.
          static constexpr int kStoredOrder[3] = {0, 1, 2};
          std::uint16_t samples[4] = {};
          // Copying into a local array reads 16-bit values without going through the byte pointer;
          // the slots past the pixel's samples stay 0.
          std::memcpy(samples, row + x * bytesPerPixel, static_cast<std::size_t>(bytesPerPixel));
          StorePixel(out, channels, samples, channels < 3 ? colourIndex : kStoredOrder, 3, 65535.0f);
        } else {
          StoreBytePixel(out, channels, row + x * bytesPerPixel, colourIndex, ByteValues());
        }
      }
    }
  });
}

void ExportGrayToBgra8(const float* source, std::uint8_t* destination, std::int32_t width, std::int32_t height,
                       float scale) {
  if (width <= 0 || height <= 0) return;
  for (std::int64_t i = 0; i < height; ++i) {
    // Source row height − 1 − i goes to destination row i. The offset is computed in 64 bits, so
    // width × height beyond the int32 range does not overflow.
    const float* in = source + (height - 1 - i) * static_cast<std::int64_t>(width);
    std::uint8_t* out = destination + i * width * 4;
    for (std::int64_t x = 0; x < width; ++x, out += 4) {
      const std::uint8_t grey = FloatToByteRounded(in[x], scale);
      out[0] = out[1] = out[2] = grey;
      out[3] = 255;
    }
  }
}

void ExportRgbaToBgra8(const float* source, std::uint8_t* destination, std::int32_t width, std::int32_t height,
                       bool keepAlpha, float scale) {
  if (width <= 0 || height <= 0) return;
  for (std::int64_t r = 0; r < height; ++r) {
    const float* in = source + r * width * 4;
    std::uint8_t* out = destination + (height - 1 - r) * width * 4;
    // At a scale of 255 the row goes through ExportRowToBgr8, which converts the whole row at once
    // and then swaps red and blue; other scales convert each sample on its own.
    if (scale == 255.0f) {
      ExportRowToBgr8(in, 4, out, width, 4, keepAlpha);
      continue;
    }
    for (std::int64_t x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = FloatToByteTruncated(in[2], scale);
      out[1] = FloatToByteTruncated(in[1], scale);
      out[2] = FloatToByteTruncated(in[0], scale);
      out[3] = keepAlpha ? FloatToByteTruncated(in[3], scale) : 255;
    }
  }
}

void CopyAlphaChannel(const ImageBuffer& source, ImageBuffer& destination) {
  if (!source.HasPixels() || !destination.HasPixels() || source.channels != 4 || destination.channels != 4 ||
      source.width != destination.width || source.height != destination.height)
    return;
  // Alpha is the fourth float of each pixel; the colour samples of the destination are left as
  // they were.
  for (std::int64_t i = 0, pixels = source.PixelCount(); i < pixels; ++i)
    destination.data[4 * i + 3] = source.data[4 * i + 3];
}

void ExportRowToBgr8(const float* source, int channels, std::uint8_t* destination, std::int64_t width,
                     int pixelBytes, bool keepAlpha) {
  // This path is taken when source and destination have as many samples per pixel, as in 3 to 3 or
  // 4 to 4. For example, a 4-channel row of width 2 converts 8 floats in one call.
  if (channels == pixelBytes) {
    // R, G, B(, A) converted all at once, then red and blue change places.
    FloatsToBytesTruncated(source, destination, width * channels);
    for (std::int64_t x = 0; x < width; ++x, destination += pixelBytes) {
      std::swap(destination[0], destination[2]);
      // The alpha byte was converted with the rest and is overwritten here when it is not kept.
      if (pixelBytes == 4 && !keepAlpha) destination[3] = 255;
    }
    return;
  }
  // With one channel, all three colour indices point at sample 0, which replicates the grey. A
  // 4-channel source written into 3-byte pixels loses its alpha.
  const int green = channels >= 3 ? 1 : 0;
  const int blue = channels >= 3 ? 2 : 0;
  const bool alphaFromSource = keepAlpha && channels >= 4;
  for (std::int64_t x = 0; x < width; ++x, source += channels, destination += pixelBytes) {
    destination[0] = FloatToByteTruncated(source[blue], 255.0f);
    destination[1] = FloatToByteTruncated(source[green], 255.0f);
    destination[2] = FloatToByteTruncated(source[0], 255.0f);
    if (pixelBytes == 4) destination[3] = alphaFromSource ? FloatToByteTruncated(source[3], 255.0f) : 255;
  }
}

void ExportRowToRgb16(const float* source, int channels, std::uint16_t* destination, std::int64_t width,
                      bool withAlpha) {
  const int green = channels >= 3 ? 1 : 0;
  const int blue = channels >= 3 ? 2 : 0;
  // The destination advances by one word per sample, 3 or 4 words per pixel, so it must hold width
  // × 3 or width × 4 words.
  for (std::int64_t x = 0; x < width; ++x, source += channels) {
    *destination++ = FloatToWordTruncated(source[0]);
    *destination++ = FloatToWordTruncated(source[green]);
    *destination++ = FloatToWordTruncated(source[blue]);
    if (withAlpha) *destination++ = channels >= 4 ? FloatToWordTruncated(source[3]) : 65535;
  }
}

}  // namespace tarsel
