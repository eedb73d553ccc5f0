// The scale at which the network works on a photo, chosen by the caller's tile
// count, and the way between the photo and that scale: the photo reduced by
// area averages, the network's output brought back to the photo.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>

#include "pixel_planes.h"

namespace corvane {

// A tile count of n (its magnitude; 0 counts as 1) has the network work on the
// photo reduced to 1/n of its width and height, rounded, at least one pixel:
// the larger the count that the caller gives a photo of a size, the larger
// the photo's details that the network sees at its own size. A count of 1 is
// the photo itself; the network never works finer than the photo.
struct WorkingScale {
  int divisor = 1;
  std::int64_t width = 0;  // of the picture the network works on
  std::int64_t height = 0;

  bool Reduced() const { return divisor > 1; }
};

WorkingScale ScaleFor(std::int64_t width, std::int64_t height, std::int32_t tileCount);

// `photo` reduced to the scale's size by area averages (OpenCV's INTER_AREA),
// with all its channels and its value type, into `reduced` (whose memory is
// reused when it already has that size).
void ReducePhoto(const InterleavedPixels& photo, const WorkingScale& scale, cv::Mat& reduced);

// A picture of the interface's kind over the pixels of `reduced`.
InterleavedPixels PixelsOf(const cv::Mat& reduced);

// Brings the network's output at the reduced scale (`output`: interleaved
// floats with `output.channels()` channels, the size of `reduced`) back to the
// photo's size in `result` (photo width x height x output channels,
// interleaved), every value clamped to 0..1:
// - When the output begins with as many channels as the network read of the
//   photo (`photoChannels`), those are the photo as the network changed it.
//   Each such value keeps the photo's own value at full resolution where the
//   network left the reduced photo as it was, so no blur of the reduction
//   reaches the result; near reduced pixels that the network darkened
//   (brightened), the photo is held at most (at least) at the network's
//   values interpolated over those pixels alone, so its own detail below
//   (above) them stays and no halo spreads from pixels it left alone.
// - Every other channel (the retouching network's alpha) is a smooth map and
//   is interpolated bilinearly.
// The photo's rows are done in stripes handed out from the top. Whenever the
// stripes done reach further down, `rowsRead`, when given, learns the first
// reduced row that a row not yet done still reads (the reduced height once
// all are done): the rows above it, of `reduced` and of `output`, are read no
// more and may be let go. It is called one call at a time, on any thread.
using ReducedRowsRead = std::function<void(std::int64_t firstStillRead)>;
void BringBack(const InterleavedPixels& photo, const InterleavedPixels& reduced, int photoChannels,
               const cv::Mat& output, float* result, const ReducedRowsRead& rowsRead = {});

}  // namespace corvane
