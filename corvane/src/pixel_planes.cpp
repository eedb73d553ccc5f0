/*
 * Copies a window of an interleaved photo into planar float planes, reading reflected pixels
 * beyond its edges, and copies a core rectangle of planar output back into an interleaved float
 * image. GatherPlanar works out each window column's source offset once, then GatherRows fills
 * rows in parallel for either pixel type. ScatterInterleaved finds the core's place inside the
 * window and writes clamped values at the same photo coordinates.
 */
#include "pixel_planes.h"

#include <opencv2/core.hpp>

#include <vector>

#include "tile_layout.h"

namespace corvane {

namespace {

// Instantiated for float and byte pixels; the ToFloat overload picks the scaling, so bytes become
// value / 255.
template <typename Pixel>
void GatherRows(const Pixel* pixels, const InterleavedPixels& photo, const Window& window, int planeChannels,
                const std::vector<std::int64_t>& sourceColumns, float* planar) {
  // Plane c starts c * planeSize floats in: for a 4 x 3 window, plane 1 starts at float 12.
  const std::size_t planeSize = std::size_t(window.planeWidth) * window.planeHeight;
  cv::parallel_for_(cv::Range(0, window.planeHeight), [&](const cv::Range& rows) {
    // Each parallel range has its own plane pointers, so threads share nothing they write.
    std::vector<float*> planes(planeChannels);
    for (int y = rows.start; y < rows.end; ++y) {
      const std::int64_t sourceRow = ReflectIndex(window.top + y, photo.height);
      const Pixel* row = pixels + sourceRow * photo.width * photo.channels;
      for (int c = 0; c < planeChannels; ++c) planes[c] = planar + c * planeSize + std::size_t(y) * window.planeWidth;
      for (int x = 0; x < window.planeWidth; ++x) {
        const Pixel* pixel = row + sourceColumns[x];
        for (int c = 0; c < planeChannels; ++c) planes[c][x] = ToFloat(pixel[c]);
      }
    }
  });
}

}  // namespace

void GatherPlanar(const InterleavedPixels& photo, const Window& window, int planeChannels, float* planar) {
  std::vector<std::int64_t> sourceColumns(window.planeWidth);
  for (int x = 0; x < window.planeWidth; ++x) {
    // Offsets already count channels and are shared by every row.
    sourceColumns[x] = ReflectIndex(window.left + x, photo.width) * photo.channels;
  }
  if (photo.floats != nullptr) {
    GatherRows(photo.floats, photo, window, planeChannels, sourceColumns, planar);
  } else {
    GatherRows(photo.bytes, photo, window, planeChannels, sourceColumns, planar);
  }
}

void ScatterInterleaved(const float* planar, const Window& window, int channels, std::int64_t coreLeft,
                        std::int64_t coreTop, int coreWidth, int coreHeight, float* result,
                        std::int64_t resultWidth) {
  const std::size_t planeSize = std::size_t(window.planeWidth) * window.planeHeight;
  // The core's position inside the window: core column 10 in a window starting at 6 gives plane
  // column 4.
  const std::int64_t planeLeft = coreLeft - window.left;
  const std::int64_t planeTop = coreTop - window.top;
  cv::parallel_for_(cv::Range(0, coreHeight), [&](const cv::Range& rows) {
    std::vector<const float*> planes(channels);
    for (int y = rows.start; y < rows.end; ++y) {
      const float* in = planar + (planeTop + y) * window.planeWidth + planeLeft;
      for (int c = 0; c < channels; ++c) planes[c] = in + c * planeSize;
      // The result has resultWidth pixels per row, so the core keeps its photo coordinates.
      float* out = result + ((coreTop + y) * resultWidth + coreLeft) * channels;
      for (int x = 0; x < coreWidth; ++x) {
        for (int c = 0; c < channels; ++c) *out++ = Clamp01(planes[c][x]);
      }
    }
  });
}

}  // namespace corvane
