#include "pixels/darken_blend.h"

#include <algorithm>
#include <limits>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {
namespace {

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

template <bool kNoting>
void BlendRange(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end, float* darkening) {
  if (inputs.networkChannels == 4) {
    BlendPixels<4, kNoting>(inputs, 4, begin, end, darkening);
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
