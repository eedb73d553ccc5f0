// A photo file loaded at a chosen height for display (the batch strip's
// thumbnails).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "imagefiles/image_handler.h"

namespace tarsel {

struct ScaledSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const ScaledSize&) const = default;
};

// The size a width × height picture gets for `targetHeight`: scaled by
// f = targetHeight / height (single precision, products truncated), except
// that with `noEnlarge` a picture is never made larger. A side that would
// truncate to 0 keeps 1 pixel.
ScaledSize ComputeScaledSize(std::int64_t width, std::int64_t height, int targetHeight, bool noEnlarge);

// Loads the file at `path` into `handler` scaled to `targetHeight` rows: a
// 4-channel float image (R, G, B, A; alpha 1.0 where the file has none), top
// row first, turned upright by its EXIF orientation, with the handler's
// profiles and transforms built for `window`.
// The handler's sourceBitmap becomes the scaled float bitmap. No XMP is read.
// On failure sets `errorFlag`, replaces `message` and returns false.
bool LoadScaledImage(ImageHandler& handler, std::filesystem::path path, int targetHeight, const void* window,
                     bool& errorFlag, std::string& message, bool noEnlarge);

}  // namespace tarsel
