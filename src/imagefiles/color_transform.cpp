/*
 * Applies LittleCMS float transforms to whole images. Each image is cut into pixel slices that
 * RunRowSlices spreads over threads, and every slice goes through RunColorTransformSlice. The RGB
 * and RGBA entry points differ only in channel count and thread count. MonitorPictureTransform
 * instead returns a per-row callback that works on RGBA pixels in place.
 */
#include "imagefiles/color_transform.h"

#include <algorithm>
#include <cstring>

#include <lcms2.h>

#include "pixels/parallel_rows.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

// At or below this many pixels (65535), an RGBA transform runs on the calling thread; from 65536
// it uses kRgbaTransformThreads.
constexpr std::int64_t kLargestSingleThreadRgbaPixels = 65535;

bool SameShape(const ImageBuffer& a, const ImageBuffer& b, int channels) {
  return a.data != nullptr && b.data != nullptr && a.channels == channels && b.channels == channels &&
         a.width == b.width && a.height == b.height && a.width >= 0 && a.height >= 0;
}

bool TransformParallel(const ImageBuffer& source, ImageBuffer& destination, cmsHTRANSFORM transform, int channels,
                       int threads) {
  if (!SameShape(source, destination, channels)) return false;
  const std::int64_t pixels = source.PixelCount();
  // With no transform the pixels are copied: pixels × channels floats, skipped when both images
  // share one buffer.
  if (transform == nullptr) {
    if (source.data != destination.data)
      std::memcpy(destination.data, source.data, static_cast<std::size_t>(pixels * channels) * sizeof(float));
    return true;
  }
  // `begin` and `end` are pixel indices, so each pointer is offset by begin × channels.
  RunRowSlices(pixels, threads, [&](std::int64_t begin, std::int64_t end) {
    RunColorTransformSlice({transform, source.data + begin * channels, destination.data + begin * channels,
                            end - begin});
  });
  return true;
}

}  // namespace

void RunColorTransformSlice(const ColorTransformJob& job) {
  if (job.transform == nullptr || job.source == nullptr || job.destination == nullptr) return;
  // The sample count per pixel comes from the input format, channels plus extras (TYPE_RGBA_FLT
  // gives 3 + 1 = 4). It steps both source and destination, so the output format must hold as many
  // samples.
  const int channels = T_CHANNELS(cmsGetTransformInputFormat(job.transform)) +
                       T_EXTRA(cmsGetTransformInputFormat(job.transform));
  // LittleCMS counts pixels in 32 bits; larger slices go in parts.
  constexpr std::int64_t kMaxPixelsPerCall = 1 << 30;
  // Example: 2.5 billion pixels go as two calls of 1073741824 pixels and one of 352516352.
  for (std::int64_t done = 0; done < job.pixelCount; done += kMaxPixelsPerCall) {
    const std::int64_t count = std::min(kMaxPixelsPerCall, job.pixelCount - done);
    cmsDoTransform(job.transform, job.source + done * channels, job.destination + done * channels,
                   static_cast<cmsUInt32Number>(count));
  }
}

bool ColorTransformRgbParallel(const ImageBuffer& source, ImageBuffer& destination, cmsHTRANSFORM transform) {
  return TransformParallel(source, destination, transform, 3, kRgbTransformThreads);
}

bool ColorTransformRgbaParallel(const ImageBuffer& source, ImageBuffer& destination, cmsHTRANSFORM transform) {
  const int threads = source.PixelCount() > kLargestSingleThreadRgbaPixels ? kRgbaTransformThreads : 1;
  return TransformParallel(source, destination, transform, 4, threads);
}

PictureRowTransform MonitorPictureTransform(cmsHTRANSFORM floats, const MatrixShaperTransform* tables) {
  if (tables != nullptr) {
    // The tables work in place with a stride of 4 floats per pixel.
    return [tables](float* rgba, std::int64_t count) { tables->Apply(rgba, rgba, count, 4); };
  }
  // An empty callback means the picture's rows are left as they are.
  if (floats == nullptr) return {};
  return [floats](float* rgba, std::int64_t count) { RunColorTransformSlice({floats, rgba, rgba, count}); };
}

}  // namespace tarsel
