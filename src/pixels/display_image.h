// The picture on screen: the photo at no more than 3000 pixels on its longer
// side, as 4-channel floats ready for a texture.
#pragma once

#include <cstdint>
#include <functional>

#include "pixels/box_average.h"
#include "pixels/image_buffer.h"

namespace tarsel {

constexpr int kMaximumDisplaySide = 3000;

struct DisplaySize {
  int width = 1;
  int height = 1;
  float scale = 1.0f;  // display size / photo size
  bool operator==(const DisplaySize&) const = default;
};

// The display size of a photo of width × height: the photo's own size up to
// 3000 pixels on both sides, else scaled (single precision, truncated) so that
// the longer side is 3000. Never smaller than 1 × 1.
DisplaySize ComputeDisplaySize(int width, int height);

// Copies `source` into `destination` of the same width and height. Equal
// channel counts copy every float; otherwise the first three values of each
// pixel are copied (a fourth source value is dropped, a fourth destination
// value is left alone). False, with nothing written, for images of different
// sizes or without pixels.
bool CopyImageConvertChannels(ImageBuffer& destination, const ImageBuffer& source);

// Copies the first three values of `count` pixels from `source` to
// `destination`, whose pixels have the given channel counts (3 or more); the
// destination's further values are left alone.
void CopyColours(const float* source, int sourceChannels, float* destination, int destinationChannels,
                 std::int64_t count);

// Fills the 4-channel `destination` from the 3- or 4-channel `source`,
// resampled to the destination's size by averaging the box of source pixels
// under each destination pixel (every box at least one pixel). Alpha is 1.0
// for a 3-channel source and averaged like the colours for a 4-channel one.
// Rows are shared among `threads` threads. False, with nothing written, when
// either image is empty or of the wrong channel count.
bool MakeDisplayImage(const ImageBuffer& source, ImageBuffer& destination, int threads = 8);

// Row `row` of what MakeDisplayImage makes, alone: `columnSpans` are
// BoxAverageSpans(source.width, destination.width). For a caller that has
// the source's rows only bit by bit (a photo as it decodes).
void MakeDisplayRow(const ImageBuffer& source, ImageBuffer& destination, const SourceSpan* columnSpans,
                    std::int64_t row);

// One display row (displayWidth 4-channel pixels at `out`) averaged from the
// `rowCount` source rows at `rows`, each of `width` pixels of `channels`
// floats (3 or 4): display pixel x averages the source columns
// columnSpans[x] (BoxAverageSpans of the two widths). Alpha is 1.0 for 3
// channels and averaged for 4.
void AverageDisplayRow(const float* rows, std::int64_t rowCount, std::int64_t width, int channels,
                       const SourceSpan* columnSpans, float* out, std::int64_t displayWidth);

// The alpha of one display row (displayWidth 4-channel pixels at `out`)
// averaged as AverageDisplayRow averages a 4-channel source's, from the
// `rowCount` rows of 4-channel pixels at `rows`; the colours are left alone.
// For a picture whose colours come from elsewhere (a colour conversion, the
// blended result) and whose transparency is the photo's.
void AverageAlphaRow(const float* rows, std::int64_t rowCount, std::int64_t width, const SourceSpan* columnSpans,
                     float* out, std::int64_t displayWidth);

// Writes `count` pixels of a source row (the source's channel count each) as
// R, G, B floats.
using RgbRowConverter = std::function<void(const float* source, float* rgb, std::int64_t count)>;

// As MakeDisplayImage, with the source rows of each display row converted to
// R, G, B by `convert` just before they are averaged (the alpha, 1.0 for a
// 3-channel source, is averaged from the source as it is): a colour
// conversion of the whole photo that needs no copy of it, only a few rows
// per thread.
bool MakeConvertedDisplayImage(const ImageBuffer& source, ImageBuffer& destination, const RgbRowConverter& convert,
                               int threads = 8);

}  // namespace tarsel
