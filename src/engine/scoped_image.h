// A work image of one call, freed on every way out of it.
#pragma once

#include "pixels/image_buffer.h"

namespace tarsel {

struct ScopedImage {
  ScopedImage() = default;
  ~ScopedImage() { image.FreeData(); }
  ScopedImage(const ScopedImage&) = delete;
  ScopedImage& operator=(const ScopedImage&) = delete;

  ImageBuffer image;
};

}  // namespace tarsel
