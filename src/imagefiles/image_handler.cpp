#include "imagefiles/image_handler.h"

#include <FreeImage.h>
#include <exempi/xmp.h>
#include <lcms2.h>

namespace tarsel {

static_assert(FIF_UNKNOWN == kNoSaveFormat);

ImageHandler::~ImageHandler() {
  ReleaseAll();
  UnloadOutputBitmap();
}

void ImageHandler::DeleteTransforms() {
  if (rgbTransform != nullptr) cmsDeleteTransform(rgbTransform);
  if (rgbaTransform != nullptr) cmsDeleteTransform(rgbaTransform);
  DeleteEightBitTransform(rgb8Transform);
  tabledTransform.reset();
  rgbTransform = rgbaTransform = nullptr;
}

void ImageHandler::ReleaseAll() {
  SetIccProfile(nullptr, 0);
  if (sourceProfile != nullptr) cmsCloseProfile(sourceProfile);
  if (displayProfile != nullptr) cmsCloseProfile(displayProfile);
  sourceProfile = displayProfile = nullptr;
  DeleteTransforms();
  if (sourceBitmap != nullptr) FreeImage_Unload(sourceBitmap);
  sourceBitmap = nullptr;
  sourceResolution.reset();
  bitsPerPixel = 0;
  appliedOrientation = 1;
  sourceChroma = ChromaSampling::k444;
  output.Release();
  image.FreeData();
  if (xmp != nullptr) xmp_free(xmp);
  xmp = nullptr;
  metadata = PhotoMetadata();
}

void ImageHandler::SetIccProfile(const std::uint8_t* data, std::size_t size) {
  if (data != nullptr && data == iccProfile.data()) return;
  if (size == 0 || data == nullptr) {
    std::vector<std::uint8_t>().swap(iccProfile);
    return;
  }
  iccProfile.assign(data, data + size);
}

}  // namespace tarsel
