#include "pixels/pixel_clamp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarsel {
namespace {

// v × 255 (+ `offset`) truncated and clamped to 0..255, NaN to 0, sixteen
// values at a time where the processor has the vector instructions: the
// arithmetic of FloatToByteTruncated (offset 0) and FloatToByteRounded (0.5).
template <bool kRounded>
void FloatsToBytes(const float* values, std::uint8_t* bytes, std::int64_t count) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(255.0f), offset = _mm_set1_ps(kRounded ? 0.5f : 0.0f), zero = _mm_setzero_ps();
  auto convert4 = [&](const float* four) {
    __m128 v = _mm_mul_ps(_mm_loadu_ps(four), scale);
    if constexpr (kRounded) v = _mm_add_ps(v, offset);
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
  for (; i < count; ++i)
    bytes[i] = kRounded ? FloatToByteRounded(values[i], 255.0f) : FloatToByteTruncated(values[i], 255.0f);
}

}  // namespace

void FloatsToBytesRounded(const float* values, std::uint8_t* bytes, std::int64_t count) {
  FloatsToBytes<true>(values, bytes, count);
}

void FloatsToBytesTruncated(const float* values, std::uint8_t* bytes, std::int64_t count) {
  FloatsToBytes<false>(values, bytes, count);
}

}  // namespace tarsel
