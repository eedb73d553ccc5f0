// Colour transforms of whole float images, spread over worker threads.
#pragma once

#include <cstdint>

#include "imagefiles/library_handles.h"
#include "imagefiles/matrix_shaper_transform.h"
#include "pixels/blended_picture.h"
#include "pixels/image_buffer.h"

namespace tarsel {

// One slice of a parallel transform: `pixelCount` interleaved float pixels
// from `source` to `destination` (which may be the same pixels).
struct ColorTransformJob {
  cmsHTRANSFORM transform = nullptr;
  const float* source = nullptr;
  float* destination = nullptr;
  std::int64_t pixelCount = 0;
};

// Runs one slice; a job without a transform writes nothing.
void RunColorTransformSlice(const ColorTransformJob& job);

// The processed view's monitor transform for BlendIntoPicture: `tables` when
// there are some (faster; within 0..1 they agree with the float transform to
// a fraction of an 8-bit level), else the float RGBA transform `floats`, else
// none.
PictureRowTransform MonitorPictureTransform(cmsHTRANSFORM floats, const MatrixShaperTransform* tables);

// Transforms every pixel of a 3-channel `source` into `destination` with a
// float RGB transform, on 10 threads. Without a transform the pixels are
// copied (nothing to do when both are the same image). False, with nothing
// written, when the two images differ in size or are not 3-channel.
bool ColorTransformRgbParallel(const ImageBuffer& source, ImageBuffer& destination, cmsHTRANSFORM transform);

// As ColorTransformRgbParallel for 4-channel images and a float RGBA
// transform, on 16 threads above 65535 pixels and on the calling thread below.
bool ColorTransformRgbaParallel(const ImageBuffer& source, ImageBuffer& destination, cmsHTRANSFORM transform);

}  // namespace tarsel
