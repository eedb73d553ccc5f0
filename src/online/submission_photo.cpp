#include "online/submission_photo.h"

#include "imagefiles/parallel_rows.h"
#include "imagefiles/pixel_clamp.h"

namespace tarsel {

SubmissionPhoto CopyPhotoForSubmission(const ImageBuffer& photo, int threads) {
  SubmissionPhoto copy;
  if (!photo.HasPixels()) return copy;
  copy.width = photo.width;
  copy.height = photo.height;
  // Not zeroed: the slices write every byte, and touch the pages in parallel.
  copy.rgb = std::make_unique_for_overwrite<std::uint8_t[]>(copy.ByteCount());

  const std::int64_t width = photo.width;
  const int channels = photo.channels;
  // A grey photo has one value per pixel: its three bytes all come from it.
  const int greenOffset = channels >= 3 ? 1 : 0;
  const int blueOffset = channels >= 3 ? 2 : 0;
  std::uint8_t* const destination = copy.rgb.get();
  RunRowSlices(photo.height, threads, [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin * width; i < end * width; ++i) {
      const float* pixel = photo.data + i * channels;
      std::uint8_t* out = destination + i * 3;
      out[0] = FloatToByteRounded(pixel[0], 255.0f);
      out[1] = FloatToByteRounded(pixel[greenOffset], 255.0f);
      out[2] = FloatToByteRounded(pixel[blueOffset], 255.0f);
    }
  });
  return copy;
}

}  // namespace tarsel
