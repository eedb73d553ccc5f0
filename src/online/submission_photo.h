// The photo as it is submitted: an 8-bit RGB copy taken on the GUI thread,
// which the upload thread then owns, so that a photo freed or replaced (a
// drop, the next photo) during the upload is never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pixels/image_buffer.h"

namespace tarsel {

struct SubmissionPhoto {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // width × height R, G, B bytes, top row first; none after the encoding.
  std::unique_ptr<std::uint8_t[]> rgb;

  std::size_t ByteCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3; }
};

// `photo` as 8-bit RGB, its rows spread over `threads` threads: each value
// × 255 rounded to nearest and clamped (NaN gives 0), a grey photo replicated
// to all three, any channel after the third (alpha) dropped. Throws
// std::bad_alloc when the copy cannot be allocated.
SubmissionPhoto CopyPhotoForSubmission(const ImageBuffer& photo, int threads);

}  // namespace tarsel
