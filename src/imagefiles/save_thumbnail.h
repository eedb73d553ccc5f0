// The thumbnail that a saved file carries.
#pragma once

#include <FreeImage.h>

#include "imagefiles/library_handles.h"

namespace tarsel {

// A thumbnail of `picture` whose longer side is at most `size` pixels, as
// FreeImage_MakeThumbnail makes it; none when it cannot be made. An 8-bit
// RGB or RGBA picture many times that size is first averaged down in boxes,
// on several threads, to about four times the thumbnail: FreeImage's filter
// would otherwise pass over every pixel of a 24-megapixel photo on one thread.
BitmapPtr MakeSaveThumbnail(FIBITMAP* picture, int size);

}  // namespace tarsel
