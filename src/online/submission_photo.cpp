#include "online/submission_photo.h"

#include <cstring>
#include <vector>

#include "imagefiles/parallel_rows.h"
#include "imagefiles/pixel_clamp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarsel {

namespace {

// FloatToByteRounded(v, 255) of `count` values, sixteen at a time where the
// processor has the vector instructions: the copy runs on the GUI thread, and
// the scalar form is several times slower. The vector form does the same
// single-precision arithmetic (v × 255 + 0.5, then truncation), and its
// clamps send NaN to 0 like the scalar one.
void ConvertValuesToBytes(const float* values, std::uint8_t* bytes, std::int64_t count) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
  auto convert4 = [&](const float* four) {
    __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(four), scale), half);
    v = _mm_max_ps(v, zero);  // the second operand wins against NaN
    v = _mm_min_ps(v, scale);
    return _mm_cvttps_epi32(v);
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i low = _mm_packs_epi32(convert4(values + i), convert4(values + i + 4));
    const __m128i high = _mm_packs_epi32(convert4(values + i + 8), convert4(values + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) bytes[i] = FloatToByteRounded(values[i], 255.0f);
}

}  // namespace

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
      ConvertValuesToBytes(photo.data + begin * width * 3, destination + begin * width * 3, (end - begin) * width * 3);
      return;
    }
    // A grey photo has one value per pixel: its three bytes all come from
    // it. Further channels (alpha) are dropped.
    const int green = channels >= 3 ? 1 : 0;
    const int blue = channels >= 3 ? 2 : 0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width * channels));
    for (std::int64_t y = begin; y < end; ++y) {
      ConvertValuesToBytes(photo.data + y * width * channels, row.data(), width * channels);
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
