#include "imagefiles/scaled_loading.h"

#include <cstring>

#include "imagefiles/exif_orientation.h"
#include "imagefiles/load_failure.h"
#include "imagefiles/photo_colour_plan.h"
#include "imagefiles/photo_decoding.h"
#include "imagefiles/photo_probe.h"
#include "imagefiles/pixel_conversion.h"

namespace tarsel {

ScaledSize ComputeScaledSize(std::int64_t width, std::int64_t height, int targetHeight, bool noEnlarge) {
  if (width <= 0 || height <= 0) return {0, 0};
  const float factor = static_cast<float>(targetHeight) / static_cast<float>(height);
  if (factor >= 1.0f && noEnlarge) return {width, height};
  // Float products, as the size has always been computed; kept at least 1 pixel.
  const auto scaled = [factor](std::int64_t side) {
    const float product = static_cast<float>(side) * factor;
    return product < 1.0f ? std::int64_t{1} : static_cast<std::int64_t>(product);
  };
  return {scaled(width), scaled(height)};
}

bool LoadScaledImage(ImageHandler& handler, std::filesystem::path path, int targetHeight, const void* window,
                     bool& errorFlag, std::string& message, bool noEnlarge) {
  const std::string shownPath = path.string();
  platform::ReadOnlyFile file;
  std::string failure;
  if (!OpenPhotoFile(file, path, shownPath, failure)) return FailLoad(errorFlag, message, failure);
  const PhotoProbe probe = ProbeOpenFile(file, shownPath, PhotoUse::kThumbnail);
  if (!probe.ok) return FailLoad(errorFlag, message, probe.message);
  // A thumbnail tells nothing of the metadata's or the picture's faults:
  // opening the photo does.
  std::string metadataProblems;
  const PhotoMetadata metadata = ReadPhotoMetadata(file, probe.kind, shownPath, metadataProblems);
  // Sized upright from the header, scaled as stored, turned once small.
  const int orientation = metadata.Orientation();
  const bool sideways = UprightTurn(orientation).rotation % 180 != 0;
  const ScaledSize upright = sideways ? ComputeScaledSize(probe.height, probe.width, targetHeight, noEnlarge)
                                      : ComputeScaledSize(probe.width, probe.height, targetHeight, noEnlarge);
  const ScaledSize size = sideways ? ScaledSize{upright.height, upright.width} : upright;
  // A long, thin picture scaled to the height may grow beyond the limit.
  if (size.width * size.height > kMaxPhotoPixels) {
    return FailLoad(errorFlag, message,
                    "Failed to load image " + shownPath + ": its thumbnail would be over the pixel limit");
  }
  // A JPEG comes at no more than the thumbnail needs, a half, a quarter or
  // an eighth of its size, for as little of the decoding's work.
  DecodedPhoto decodedPhoto = DecodePhoto(probe.kind, file, NeededSize{size.width, size.height});
  if (decodedPhoto.bitmap == nullptr)
    return FailLoad(errorFlag, message, "Failed to load image " + shownPath + ": " + decodedPhoto.failure);
  BitmapPtr decoded = std::move(decodedPhoto.bitmap);
  const std::int64_t width = FreeImage_GetWidth(decoded.get());
  const std::int64_t height = FreeImage_GetHeight(decoded.get());

  // In the colours the photo opens in; what it lacks is told by opening it.
  PhotoColourPlan colours;
  if (!PlanDecodedColours(probe.kind, decodedPhoto, ChannelCountOfBitmap(decoded.get()), metadata, colours))
    colours = PhotoColourPlan();
  handler.SetupColorManagement(colours.profile.empty() ? nullptr : colours.profile.data(), colours.profile.size(),
                               window, errorFlag, message);

  const bool rescaling = size.width != width || size.height != height;
  BitmapPtr rescaled;
  if (rescaling)
    rescaled.reset(FreeImage_Rescale(decoded.get(), static_cast<int>(size.width), static_cast<int>(size.height),
                                     FILTER_CATMULLROM));
  FIBITMAP* resized = rescaling ? rescaled.get() : decoded.get();
  BitmapPtr converted(resized != nullptr ? FreeImage_ConvertToRGBAF(resized) : nullptr);
  // Only the float copy is needed from here on.
  rescaled.reset();
  decoded.reset();
  if (converted != nullptr && !TurnUpright(converted, orientation)) converted.reset();

  handler.sourceBitmap = std::move(converted);
  FIBITMAP* const bitmap = handler.sourceBitmap.get();
  if (bitmap == nullptr || !FreeImage_HasPixels(bitmap) || FreeImage_GetWidth(bitmap) == 0 ||
      FreeImage_GetHeight(bitmap) == 0) {
    handler.sourceBitmap.reset();
    return FailLoad(errorFlag, message, "Failed to load image " + shownPath);
  }
  const std::int32_t outWidth = static_cast<std::int32_t>(FreeImage_GetWidth(bitmap));
  const std::int32_t outHeight = static_cast<std::int32_t>(FreeImage_GetHeight(bitmap));
  if (!handler.image.Allocate(outWidth, outHeight, 4)) {
    handler.sourceBitmap.reset();
    return FailLoad(errorFlag, message, "Not enough memory RAM!");
  }
  handler.bitsPerPixel = static_cast<int>(FreeImage_GetBPP(bitmap));

  const std::int64_t blockFloats = ImageBlockFloatCount(outWidth, outHeight, 4, 0);
  std::memset(handler.image.data, 0, static_cast<std::size_t>(blockFloats) * sizeof(float));
  const std::size_t rowBytes = static_cast<std::size_t>(outWidth) * 4 * sizeof(float);
  for (std::int64_t k = 0; k < outHeight; ++k) {
    std::memcpy(handler.image.data + k * outWidth * 4,
                FreeImage_GetScanLine(bitmap, static_cast<int>(outHeight - 1 - k)), rowBytes);
  }
  if (colours.grey != nullptr) colours.grey->Apply(handler.image, 1);
  return true;
}

}  // namespace tarsel
