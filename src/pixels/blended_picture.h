// The re-blend after a strength change or a mask edit, and the picture it
// shows, made in one pass over the photo's rows: each thread blends the few
// photo rows under one row of the picture and averages them while they are
// still in its cache, so the full-size result is written once and never read
// back, and the picture is written straight into the texture's memory.
#pragma once

#include <cstdint>
#include <functional>


#include "pixels/darken_blend.h"
#include "pixels/image_buffer.h"
#include "pixels/pixel_job.h"

namespace tarsel {

struct StrengthPlanes;

// Picture rows per chunk of work: small enough that the chunks even out
// between threads, large enough that taking one costs nothing.
constexpr std::int64_t kPictureRowsPerChunk = 4;

// The picture on screen in 8-bit samples: width × height RGBA pixels, rows
// top-down.
struct ViewPicture {
  std::uint8_t* rgba = nullptr;
  int width = 0;
  int height = 0;
};

// The monitor transform of the picture, applied in place to one row of
// `count` float RGBA pixels, whose colours lie within 0..1. None (empty): the
// colours are shown as they are.
using PictureRowTransform = std::function<void(float* rgba, std::int64_t count)>;

// What StartBlendWorkers writes into the 3-channel `result` from `photo` (3
// or 4 channels; of 4 the colours are blended) under `blend`'s network
// output, mask and strength (its base and destination are not used), and the
// picture that MakeDisplayImage, `transform` and rounding to 8 bits make
// from that result, with the photo's alpha averaged as MakeDisplayImage
// averages it (opaque for a 3-channel photo). Spread over `threads` threads by rows of the picture.
// False, with nothing written, when a pointer is missing, the photo and the
// result differ in size, or the picture is larger than the photo on either
// side (its rows would share photo rows). With `planes` (of the picture's
// size), they are filled too, for PictureFromStrengthPlanes.
bool BlendIntoPicture(const DarkenBlendInputs& blend, const ImageBuffer& photo, ImageBuffer& result,
                      const PictureRowTransform& transform, const ViewPicture& picture,
                      int threads = kPixelJobThreads, StrengthPlanes* planes = nullptr);

// Whether a picture can be blended from `photo` (3 or 4 channels) under
// `blend`'s network output and mask: every pointer there, and the picture
// no larger than the photo on either side.
bool CanBlendPicture(const DarkenBlendInputs& blend, const ImageBuffer& photo, const ViewPicture& picture);

// Puts row `y` of the picture from the float RGBA `row` (picture.width
// pixels, colours within 0..1): the monitor transform, in place, then each
// value rounded to 8 bits.
void PutPictureRow(float* row, const PictureRowTransform& transform, const ViewPicture& picture, std::int64_t y);

// The 4-channel `image` as the picture of its size, each value rounded to
// 8 bits, on several threads. False, with nothing written, when the sizes
// differ or the image is not 4-channel.
bool ConvertToPicture(const ImageBuffer& image, const ViewPicture& picture, int threads = kPixelJobThreads);

}  // namespace tarsel
