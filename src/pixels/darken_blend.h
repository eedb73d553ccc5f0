// The darken blend: the photo moved toward the network output under the
// user's mask and strength, never brightened. Each output pixel depends only
// on the same input pixel, so base and destination may be one buffer.
#pragma once

#include <cstdint>

#include "pixels/image_buffer.h"

namespace tarsel {

struct DarkenBlendInputs {
  const float* network = nullptr;  // networkChannels floats per pixel: R, G, B (, alpha)
  int networkChannels = 4;
  const float* base = nullptr;     // the photo, 3 floats per pixel
  float* destination = nullptr;    // 3 floats per pixel; may be `base`
  const std::uint8_t* mask = nullptr;  // one byte per pixel, 255 = full effect
  float strength = 0.0f;
};

// Blends the pixels [begin, end), in single precision: alpha = mask / 255 ×
// strength (× the network's alpha when it has 4 channels); per colour
// out = base + alpha × (min(base, net) − base), clamped to 0..1; a pixel the
// network does not darken keeps the photo's exact value.
void BlendDarkenRange(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end);

// As BlendDarkenRange, also writing to `darkening` (3 floats a pixel, the
// first for pixel `begin`) what full strength takes off each photo value:
// alpha at strength 1 × (base − min(base, net)). Where no clamp acts the
// blend is the base less strength × that; a pixel where the clamp could act
// at some strength in 0..1 (a base outside 0..1, a network colour below 0,
// mask × network alpha outside 0..1, NaN) gets NaN instead.
void BlendDarkenRangeNoting(const DarkenBlendInputs& inputs, std::int64_t begin, std::int64_t end,
                            float* darkening);

// Blends every pixel of `destination` (width × height, 3 channels) from the
// 3-channel `base` of the same size, on up to 10 threads of contiguous pixel
// ranges; returns when all are done. False, with nothing written, when the
// images are not both 3-channel at one size, when the network has fewer than
// 3 channels or when a pointer is missing.
bool StartBlendWorkers(const float* network, const ImageBuffer& base, ImageBuffer& destination,
                       const std::uint8_t* mask, float strength, int networkChannels);

}  // namespace tarsel
