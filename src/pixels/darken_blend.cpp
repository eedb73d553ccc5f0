#include "pixels/darken_blend.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {
namespace {

#if defined(__SSE2__)
// Writes three registers of R, G and B for four pixels as R0 G0 B0 R1 G1 B1
// R2 G2 B2 R3 G3 B3 at `out`.
void StoreInterleaved(const __m128 (&rgb)[3], float* out) {
  const __m128 r = rgb[0], g = rgb[1], b = rgb[2];
  _mm_storeu_ps(out, _mm_shuffle_ps(_mm_shuffle_ps(r, g, _MM_SHUFFLE(0, 0, 0, 0)),
                                    _mm_shuffle_ps(b, r, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_storeu_ps(out + 4, _mm_shuffle_ps(_mm_shuffle_ps(g, b, _MM_SHUFFLE(1, 1, 1, 1)),
                                        _mm_shuffle_ps(r, g, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_storeu_ps(out + 8, _mm_shuffle_ps(_mm_shuffle_ps(b, r, _MM_SHUFFLE(3, 3, 2, 2)),
                                        _mm_shuffle_ps(g, b, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
}
#endif

// The network's channel count as a template argument lets the compiler keep
// the pixel loop free of per-pixel stride arithmetic for the usual 4 channels.
// With kNoting, the darkening at full strength goes to `darkening` too.
template <int kNetworkChannels, bool kNoting>
void BlendPixels(const DarkenBlendInputs& in, int networkChannels, std::int64_t begin, std::int64_t end,
                 float* darkening) {
  const int stride = kNetworkChannels > 0 ? kNetworkChannels : networkChannels;
  for (std::int64_t i = begin; i < end; ++i) {
    const float* net = in.network + i * stride;
    const float maskAlpha = static_cast<float>(in.mask[i]) / 255.0f;
    float alpha = maskAlpha * in.strength;
    float fullAlpha = maskAlpha;
    if (stride == 4) {
      alpha = alpha * net[3];
      fullAlpha = fullAlpha * net[3];
    }
    const float* base = in.base + i * 3;
    float* out = in.destination + i * 3;
    // Within these bounds no rounded step of the blend leaves 0..the photo's
    // value at any strength in 0..1, so the clamp never acts. Written with &
    // so that NaN fails and the loop has no branch.
    bool linear = (fullAlpha >= 0.0f) & (fullAlpha <= 1.0f);
    float full[3];
    for (int k = 0; k < 3; ++k) {
      // Moving from the photo by alpha × the darkening, rather than mixing
      // the two, leaves a pixel the network does not darken at exactly the
      // photo's value: b × alpha + b × (1 − alpha) can round below b and save
      // one level darker.
      const float b = base[k];
      const float lower = std::min(b, net[k]) - b;
      if constexpr (kNoting) {
        linear = linear & (b >= 0.0f) & (b <= 1.0f) & (net[k] >= 0.0f);
        full[k] = -(fullAlpha * lower);
      }
      out[k] = ClampToUnit(b + alpha * lower);
    }
    if constexpr (kNoting) {
      float* noted = darkening + (i - begin) * 3;
      for (int k = 0; k < 3; ++k) noted[k] = linear ? full[k] : std::numeric_limits<float>::quiet_NaN();
    }
  }
}

#if defined(__SSE2__)
// BlendPixels<4, kNoting> four pixels at a time, in the same single-precision
// steps (every x86-64 processor has SSE2): the same bits, NaN included.
// Returns the first pixel it left to the loop above.
template <bool kNoting>
std::int64_t BlendFourAtATime(const DarkenBlendInputs& in, std::int64_t begin, std::int64_t end, float* darkening) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), levels = _mm_set1_ps(255.0f);
  const __m128 strength = _mm_set1_ps(in.strength), signBit = _mm_set1_ps(-0.0f);
  const __m128 nan = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
  std::int64_t i = begin;
  for (; i + 4 <= end; i += 4) {
    const float* net = in.network + i * 4;
    __m128 netR = _mm_loadu_ps(net), netG = _mm_loadu_ps(net + 4), netB = _mm_loadu_ps(net + 8),
           netAlpha = _mm_loadu_ps(net + 12);
    _MM_TRANSPOSE4_PS(netR, netG, netB, netAlpha);
    std::int32_t maskBytes;
    std::memcpy(&maskBytes, in.mask + i, sizeof maskBytes);
    const __m128i bytes = _mm_cvtsi32_si128(maskBytes), noBits = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, noBits), noBits);
    const __m128 maskAlpha = _mm_div_ps(_mm_cvtepi32_ps(words), levels);
    const __m128 alpha = _mm_mul_ps(_mm_mul_ps(maskAlpha, strength), netAlpha);
    const __m128 fullAlpha = _mm_mul_ps(maskAlpha, netAlpha);

    // R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3 into one register per colour.
    const float* base = in.base + i * 3;
    const __m128 x = _mm_loadu_ps(base), y = _mm_loadu_ps(base + 4), z = _mm_loadu_ps(base + 8);
    const __m128 colours[3] = {
        _mm_shuffle_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 0)), _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 2, 2)),
                       _MM_SHUFFLE(2, 0, 1, 0)),
        _mm_shuffle_ps(_mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(y, z, _MM_SHUFFLE(2, 2, 3, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0)),
        _mm_shuffle_ps(_mm_shuffle_ps(x, y, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0)),
    };
    const __m128 nets[3] = {netR, netG, netB};
    __m128 out[3], full[3];
    __m128 linear = _mm_and_ps(_mm_cmpge_ps(fullAlpha, zero), _mm_cmple_ps(fullAlpha, one));
    for (int k = 0; k < 3; ++k) {
      // _mm_min_ps(a, b) is a < b ? a : b, so these orders are std::min's
      // and ClampToUnit's, NaN included.
      const __m128 b = colours[k];
      const __m128 lower = _mm_sub_ps(_mm_min_ps(nets[k], b), b);
      out[k] = _mm_min_ps(one, _mm_max_ps(zero, _mm_add_ps(b, _mm_mul_ps(alpha, lower))));
      if constexpr (kNoting) {
        linear = _mm_and_ps(linear, _mm_and_ps(_mm_cmpge_ps(b, zero), _mm_cmple_ps(b, one)));
        linear = _mm_and_ps(linear, _mm_cmpge_ps(nets[k], zero));
        full[k] = _mm_xor_ps(_mm_mul_ps(fullAlpha, lower), signBit);
      }
    }
    StoreInterleaved(out, in.destination + i * 3);
    if constexpr (kNoting) {
      for (__m128& v : full) v = _mm_or_ps(_mm_and_ps(linear, v), _mm_andnot_ps(linear, nan));
      StoreInterleaved(full, darkening + (i - begin) * 3);
    }
  }
  return i;
}
#endif

template <bool kNoting>
void BlendRange(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end, float* darkening) {
  if (inputs.networkChannels == 4) {
#if defined(__SSE2__)
    const std::int64_t rest = BlendFourAtATime<kNoting>(inputs, begin, end, darkening);
    BlendPixels<4, kNoting>(inputs, 4, rest, end, darkening == nullptr ? nullptr : darkening + (rest - begin) * 3);
#else
    BlendPixels<4, kNoting>(inputs, 4, begin, end, darkening);
#endif
  } else {
    BlendPixels<0, kNoting>(inputs, inputs.networkChannels, begin, end, darkening);
  }
}

}  // namespace

void BlendDarkenRange(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end) {
  BlendRange<false>(inputs, begin, end, nullptr);
}

void BlendDarkenRangeNoting(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end,
                            float* darkening) {
  BlendRange<true>(inputs, begin, end, darkening);
}

bool StartBlendWorkers(const float* network, const ImageBuffer& base, ImageBuffer& destination,
                       const std::uint8_t* mask, float strength, int networkChannels) {
  if (network == nullptr || mask == nullptr || networkChannels < 3) return false;
  if (!base.HasPixels() || !destination.HasPixels()) return false;
  if (base.channels != 3 || destination.channels != 3) return false;
  if (base.width != destination.width || base.height != destination.height) return false;

  const DarkenBlendInputs inputs{network, networkChannels, base.data, destination.data, mask, strength};
  RunRowSlices(destination.PixelCount(), kPixelJobThreads,
               [&inputs](std::int64_t begin, std::int64_t end) { BlendDarkenRange(inputs, begin, end); });
  return true;
}

}  // namespace tarsel
