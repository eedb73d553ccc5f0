/*
 * Releases an ImageHandler's per-photo state and keeps its own copy of the embedded ICC profile.
 */
#include "imagefiles/image_handler.h"

#include <FreeImage.h>

namespace tarsel {

// The save format that means none is FreeImage's unknown format.
static_assert(FIF_UNKNOWN == kNoSaveFormat);

ImageHandler::~ImageHandler() { UnloadOutputBitmap(); }

void ImageHandler::DeleteTransforms() {
  rgbTransform.reset();
  rgbaTransform.reset();
  rgb8Transform = EightBitTransform();
  tabledTransform.reset();
}

void ImageHandler::ReleaseAll() {
  SetIccProfile(nullptr, 0);
  sourceProfile.reset();
  displayProfile.reset();
  DeleteTransforms();
  sourceBitmap.reset();
  sourceResolution.reset();
  bitsPerPixel = 0;
  appliedOrientation = 1;
  sourceChroma = ChromaSampling::k444;
  output.Release();
  image = OwnedImage();
  xmp.reset();
  metadata = PhotoMetadata();
}

void ImageHandler::SetIccProfile(const std::uint8_t* data, std::size_t size) {
  // Assigning a vector from its own bytes would read what is being replaced, so the stored copy is
  // left as it is.
  if (data != nullptr && data == iccProfile.data()) return;
  if (size == 0 || data == nullptr) {
    // Swapping with an empty vector frees the storage too, which clear would keep.
    std::vector<std::uint8_t>().swap(iccProfile);
    return;
  }
  iccProfile.assign(data, data + size);
}

}  // namespace tarsel
