#include "online/submission_photo.h"

#include <cstring>
#include <vector>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_clamp.h"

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
  std::uint8_t* const destination = copy.rgb.get();
  RunRowSlices(photo.height, threads, [&](std::int64_t begin, std::int64_t end) {
    if (channels == 3) {
      FloatsToBytesRounded(photo.data + begin * width * 3, destination + begin * width * 3, (end - begin) * width * 3);
      return;
    }
    // A grey photo has one value per pixel: its three bytes all come from
    // it. Further channels (alpha) are dropped.
    const int green = channels >= 3 ? 1 : 0;
    const int blue = channels >= 3 ? 2 : 0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width * channels));
    for (std::int64_t y = begin; y < end; ++y) {
      FloatsToBytesRounded(photo.data + y * width * channels, row.data(), width * channels);
      std::uint8_t* out = destination + y * width * 3;
      std::int64_t x = 0;
      if (channels == 4) {
        // Four bytes a pixel, each write's fourth byte overwritten by the
        // next; the row's last pixel is written on its own, so that nothing
        // lands past the row.
        for (; x + 1 < width; ++x) std::memcpy(out + x * 3, row.data() + x * 4, 4);
      }
      for (; x < width; ++x) {
        const std::uint8_t* pixel = row.data() + x * channels;
        out[x * 3] = pixel[0];
        out[x * 3 + 1] = pixel[green];
        out[x * 3 + 2] = pixel[blue];
      }
    }
  });
  return copy;
}

}  // namespace tarsel
