/*
 * Chooses the bitmap kind a target format is given, turns a kind into FreeImage's image type and
 * bit depth, and builds or reads back the writer's flags. A caller picks a kind with
 * ChooseSaveBitmapKind, then asks CanWriteBitmapKind, which joins ImageTypeOf and BitsPerPixelOf
 * into FreeImage's export queries, before any pixels are built. SaveFlagsFor and
 * ChromaSamplingOfFlags go opposite ways between a ChromaSampling and the JPEG subsampling bits.
 */
#include "imagefiles/save_format.h"

namespace tarsel {

SaveBitmapKind ChooseSaveBitmapKind(FREE_IMAGE_FORMAT format, int photoBitsPerPixel, bool keepAlpha) {
  switch (format) {
    // PNG ignores both the photo's depth and keepAlpha: it always gets 8-bit BGRA.
    case FIF_PNG: return SaveBitmapKind::kBgra8;
    case FIF_TIFF:
      // An 8-bit grey photo stays at 8 bits per channel; like the deeper
      // kinds it gets an alpha channel only when one is kept, not an opaque
      // one that the photo never had.
      if (photoBitsPerPixel < 16) return keepAlpha ? SaveBitmapKind::kBgra8 : SaveBitmapKind::kBgr8;
      return keepAlpha ? SaveBitmapKind::kRgba16 : SaveBitmapKind::kRgb16;
    case FIF_BMP: return keepAlpha ? SaveBitmapKind::kBgra8 : SaveBitmapKind::kBgr8;
    default: return SaveBitmapKind::kBgr8;
  }
}

FREE_IMAGE_TYPE ImageTypeOf(SaveBitmapKind kind) {
  switch (kind) {
    case SaveBitmapKind::kRgb16: return FIT_RGB16;
    case SaveBitmapKind::kRgba16: return FIT_RGBA16;
    default: return FIT_BITMAP;
  }
}

int BitsPerPixelOf(SaveBitmapKind kind) {
  switch (kind) {
    case SaveBitmapKind::kBgr8: return 24;
    case SaveBitmapKind::kBgra8: return 32;
    case SaveBitmapKind::kRgb16: return 48;
    case SaveBitmapKind::kRgba16: return 64;
  }
  // Reached only for a value outside the four enumerators.
  return 0;
}

namespace {

int SubsamplingFlag(ChromaSampling chroma) {
  switch (chroma) {
    case ChromaSampling::k422: return JPEG_SUBSAMPLING_422;
    case ChromaSampling::k420: return JPEG_SUBSAMPLING_420;
    case ChromaSampling::k411: return JPEG_SUBSAMPLING_411;
    // k444 leaves the switch and takes the return below, as does any value outside the
    // enumerators.
    case ChromaSampling::k444: break;
  }
  return JPEG_SUBSAMPLING_444;
}

}  // namespace

ChromaSampling ChromaSamplingOfFlags(int flags) {
  // In the order the image library's writer tests them.
  if ((flags & JPEG_SUBSAMPLING_411) == JPEG_SUBSAMPLING_411) return ChromaSampling::k411;
  if ((flags & JPEG_SUBSAMPLING_420) == JPEG_SUBSAMPLING_420) return ChromaSampling::k420;
  if ((flags & JPEG_SUBSAMPLING_422) == JPEG_SUBSAMPLING_422) return ChromaSampling::k422;
  if ((flags & JPEG_SUBSAMPLING_444) == JPEG_SUBSAMPLING_444) return ChromaSampling::k444;
  return ChromaSampling::k420;
}

int SaveFlagsFor(FREE_IMAGE_FORMAT format, ChromaSampling chroma) {
  switch (format) {
    case FIF_JPEG: return JPEG_QUALITYSUPERB | SubsamplingFlag(chroma);
    case FIF_TIFF: return TIFF_LZW;
    case FIF_WEBP: return WEBP_LOSSLESS;
    default: return 0;
  }
}

bool CanWriteBitmapKind(FREE_IMAGE_FORMAT format, SaveBitmapKind kind) {
  // FIF_UNKNOWN is refused before FreeImage is asked anything about it.
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(format)) return false;
  if (!FreeImage_FIFSupportsExportType(format, ImageTypeOf(kind))) return false;
  // The 16-bit kinds are settled by the type check alone. kBgr8 and kBgra8 share FIT_BITMAP, so
  // their 24 or 32 bits per pixel decide.
  return ImageTypeOf(kind) != FIT_BITMAP || FreeImage_FIFSupportsExportBPP(format, BitsPerPixelOf(kind));
}

}  // namespace tarsel
