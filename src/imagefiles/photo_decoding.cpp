/*
 * Routes header reading and decoding to the reader for each kind of photo file, and holds the
 * helpers those decoders share. These helpers allocate a bitmap (a one-byte one gets a grey
 * palette), turn a decoded bitmap upright from its EXIF orientation, and convert a resolution per
 * inch or per centimetre into FreeImage's dots per metre.
 */
#include "imagefiles/photo_decoding.h"

#include <cmath>

#include "imagefiles/bmp_decoding.h"
#include "imagefiles/exif_orientation.h"
#include "imagefiles/jpeg_decoding.h"
#include "imagefiles/png_decoding.h"
#include "imagefiles/tiff_decoding.h"

namespace tarsel {

BitmapPtr AllocateBitmap(FREE_IMAGE_TYPE type, std::int64_t width, std::int64_t height, int bytesPerPixel) {
  // FreeImage takes int dimensions, so sizes that are not positive or do not fit are refused; the
  // bit depth is eight times the bytes per pixel.
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  BitmapPtr bitmap(FreeImage_AllocateT(type, static_cast<int>(width), static_cast<int>(height), 8 * bytesPerPixel));
  // An 8-bit bitmap gets a grey ramp as its palette, entry i being (i, i, i), so that each index
  // is its own grey level.
  if (bitmap != nullptr && type == FIT_BITMAP && bytesPerPixel == 1) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (int i = 0; i < 256; ++i) {
      const auto level = static_cast<BYTE>(i);
      palette[i] = RGBQUAD{level, level, level, 0};
    }
  }
  return bitmap;
}

std::optional<PhotoHeader> ReadPhotoHeader(PhotoKind kind, platform::ReadOnlyFile& file, std::string& reason) {
  switch (kind) {
    case PhotoKind::kJpeg: return ReadJpegHeader(file, reason);
    case PhotoKind::kPng: return ReadPngHeader(file, reason);
    case PhotoKind::kTiff: return ReadTiffHeader(file, reason);
    case PhotoKind::kBmp: return ReadBmpHeader(file, reason);
  }
  // An unknown kind gives no header and leaves `reason` untouched.
  return std::nullopt;
}

DecodedPhoto DecodePhoto(PhotoKind kind, platform::ReadOnlyFile& file, NeededSize needed) {
  switch (kind) {
    // Only the JPEG decoder uses the needed size.
    case PhotoKind::kJpeg: return DecodeJpeg(file, needed);
    case PhotoKind::kPng: return DecodePng(file);
    case PhotoKind::kTiff: return DecodeTiff(file);
    case PhotoKind::kBmp: return DecodeBmp(file);
  }
  // An unknown kind gives an empty result: no bitmap and no failure text.
  return {};
}

bool TurnUpright(BitmapPtr& bitmap, int orientation) { return ApplyPictureTurn(bitmap, UprightTurn(orientation)); }

std::optional<unsigned> DotsPerMeter(double resolution, ResolutionUnit unit) {
  // 300 per inch is 300 / 0.0254 = 11811.02 per metre; 118 per centimetre is 11800 per metre.
  const double perMeter = unit == ResolutionUnit::kInch ? resolution / 0.0254 : resolution * 100.0;
  // NaN, infinity, values below 1 and values above 1e9 are refused, so the rounded value always
  // fits an unsigned.
  if (!std::isfinite(perMeter) || perMeter < 1.0 || perMeter > 1e9) return std::nullopt;
  // Adding 0.5 before truncating rounds the positive value to the nearest integer: 11811.02
  // becomes 11811.
  return static_cast<unsigned>(perMeter + 0.5);
}

void SetBitmapResolution(FIBITMAP* bitmap, double x, double y, ResolutionUnit unit) {
  const auto dotsX = DotsPerMeter(x, unit);
  const auto dotsY = DotsPerMeter(y, unit);
  // Both values must be valid; if either fails, neither axis is changed.
  if (!dotsX || !dotsY) return;
  FreeImage_SetDotsPerMeterX(bitmap, *dotsX);
  FreeImage_SetDotsPerMeterY(bitmap, *dotsY);
}

}  // namespace tarsel
