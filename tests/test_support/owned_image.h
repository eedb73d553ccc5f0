// An image of a test, with helpers to fill and read pixels by position; its
// `buffer` may be moved to the engine, which then owns the pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pixels/image_buffer.h"

namespace tarsel::test {

struct OwnedImage {
  OwnedImage(int width, int height, int channels) : buffer(width, height, channels) {}

  float* Pixel(int x, int y) { return buffer.data + (static_cast<std::int64_t>(y) * buffer.width + x) * buffer.channels; }
  // Every pixel set to `values` (one per channel).
  void Fill(const std::vector<float>& values) {
    for (std::int64_t i = 0; i < buffer.PixelCount(); ++i) {
      for (int k = 0; k < buffer.channels; ++k) buffer.data[i * buffer.channels + k] = values[k];
    }
  }
  // Every value set by `value(x, y, channel)`.
  void FillBy(const std::function<float(int x, int y, int channel)>& value) {
    for (int y = 0; y < buffer.height; ++y) {
      for (int x = 0; x < buffer.width; ++x) {
        for (int k = 0; k < buffer.channels; ++k) Pixel(x, y)[k] = value(x, y, k);
      }
    }
  }
  // The extra pixel after the picture that every block carries.
  float* SparePixel() { return buffer.data + buffer.PixelCount() * buffer.channels; }

  tarsel::OwnedImage buffer;
};

}  // namespace tarsel::test
