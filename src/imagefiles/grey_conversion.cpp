/*
 * Turns a grey ICC profile into a table of 65536 sRGB colours, made once by running every evenly
 * spaced grey level through a LittleCMS float transform. Apply then recolours an image by looking
 * each pixel up in that table, in parallel row slices. After Make the table is only read, so the
 * threads share it.
 */
#include "imagefiles/grey_conversion.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

#include "imagefiles/library_handles.h"
#include "pixels/parallel_rows.h"

namespace tarsel {

std::unique_ptr<GreyConversion> GreyConversion::Make(std::span<const std::uint8_t> greyProfile) {
  const ProfilePtr grey(cmsOpenProfileFromMem(greyProfile.data(), static_cast<cmsUInt32Number>(greyProfile.size())));
  const ProfilePtr srgb(cmsCreate_sRGBProfile());
  // Refuses a profile that LittleCMS cannot open or that is not grey.
  if (grey == nullptr || srgb == nullptr || cmsGetColorSpace(grey.get()) != cmsSigGrayData) return nullptr;
  const TransformPtr transform(
      cmsCreateTransform(grey.get(), TYPE_GRAY_FLT, srgb.get(), TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0));
  if (transform == nullptr) return nullptr;
  constexpr std::size_t kLevels = 65536;
  std::vector<float> levels(kLevels);
  // Level i is i/65535, so 0 gives 0.0 and 65535 gives 1.0, matching the rounding in Apply.
  for (std::size_t i = 0; i < kLevels; ++i) levels[i] = static_cast<float>(i) / 65535.0f;
  std::unique_ptr<GreyConversion> conversion(new GreyConversion());
  conversion->colours_.resize(kLevels);
  cmsDoTransform(transform.get(), levels.data(), conversion->colours_.data(), static_cast<cmsUInt32Number>(kLevels));
  // The float transform goes beyond sRGB's range where the two white points
  // differ by a rounding; the picture holds 0..1.
  for (std::array<float, 3>& colour : conversion->colours_) {
    for (float& value : colour) value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  }
  return conversion;
}

void GreyConversion::Apply(ImageBuffer& image, int threads) const {
  // Fewer than 3 channels leaves nowhere to write the colour.
  if (image.channels < 3 || !image.HasPixels()) return;
  const std::int64_t width = image.width;
  const int channels = image.channels;
  RunRowSlices(image.height, threads, [&](std::int64_t begin, std::int64_t end) {
    // Each slice starts at its first row; stepping by `channels` leaves a fourth channel
    // untouched.
    float* pixel = image.data + begin * width * channels;
    for (std::int64_t i = begin * width; i < end * width; ++i, pixel += channels) {
      // A non-finite grey counts as 0; e.g. 0.5 gives lround(32767.5) = 32768.
      const float grey = std::isfinite(pixel[0]) ? std::clamp(pixel[0], 0.0f, 1.0f) : 0.0f;
      const std::array<float, 3>& colour = colours_[static_cast<std::size_t>(std::lround(grey * 65535.0f))];
      pixel[0] = colour[0], pixel[1] = colour[1], pixel[2] = colour[2];
    }
  });
}

}  // namespace tarsel
