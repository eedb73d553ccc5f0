// What a saved file is made of: the kind of bitmap built for a target format
// and the writer's flags. Pure decisions, kept apart from the pixel work.
#pragma once

#include <FreeImage.h>

#include "imagefiles/chroma_sampling.h"

namespace tarsel {

enum class SaveBitmapKind {
  kBgr8,    // 24 bits per pixel, no alpha
  kBgra8,   // 32 bits per pixel with alpha
  kRgb16,   // 16 bits per channel, no alpha
  kRgba16,  // 16 bits per channel with alpha
};

// PNG keeps alpha; TIFF keeps 16 bits per channel unless the photo had
// fewer than 16 bits per pixel (8 then), with alpha only when `keepAlpha`;
// BMP 8 bits per channel, with alpha only when `keepAlpha`; every other
// format gets 8 bits per channel without alpha.
SaveBitmapKind ChooseSaveBitmapKind(FREE_IMAGE_FORMAT format, int photoBitsPerPixel, bool keepAlpha);

// FreeImage's type and bits per pixel of that kind.
FREE_IMAGE_TYPE ImageTypeOf(SaveBitmapKind kind);
int BitsPerPixelOf(SaveBitmapKind kind);

// The writer's flags: best JPEG quality with the photo's `chroma`
// sampling, LZW for TIFF, lossless WebP, defaults for the rest.
int SaveFlagsFor(FREE_IMAGE_FORMAT format, ChromaSampling chroma);

// The chroma sampling that the writer's `flags` ask of a JPEG: 4:2:0, its
// default, unless they name another.
ChromaSampling ChromaSamplingOfFlags(int flags);

// True when FreeImage can write `kind` as `format`.
bool CanWriteBitmapKind(FREE_IMAGE_FORMAT format, SaveBitmapKind kind);

}  // namespace tarsel
