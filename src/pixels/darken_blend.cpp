#include "pixels/darken_blend.h"

#include <algorithm>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {
namespace {

// The network's channel count as a template argument lets the compiler keep
// the pixel loop free of per-pixel stride arithmetic for the usual 4 channels.
template <int kNetworkChannels>
void BlendPixels(const DarkenBlendInputs& in, int networkChannels, std::int64_t begin, std::int64_t end) {
  const int stride = kNetworkChannels > 0 ? kNetworkChannels : networkChannels;
  for (std::int64_t i = begin; i < end; ++i) {
    const float* net = in.network + i * stride;
    float alpha = (static_cast<float>(in.mask[i]) / 255.0f) * in.strength;
    if (stride == 4) alpha = alpha * net[3];
    const float* base = in.base + i * 3;
    float* out = in.destination + i * 3;
    for (int k = 0; k < 3; ++k) {
      // Moving from the photo by alpha × the darkening, rather than mixing
      // the two, leaves a pixel the network does not darken at exactly the
      // photo's value: b × alpha + b × (1 − alpha) can round below b and save
      // one level darker.
      const float b = base[k];
      out[k] = ClampToUnit(b + alpha * (std::min(b, net[k]) - b));
    }
  }
}

}  // namespace

void BlendDarkenRange(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end) {
  if (inputs.networkChannels == 4) {
    BlendPixels<4>(inputs, 4, begin, end);
  } else {
    BlendPixels<0>(inputs, inputs.networkChannels, begin, end);
  }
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
