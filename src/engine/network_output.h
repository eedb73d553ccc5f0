// What the engine accepts from the network: every pixel job reads 4 floats
// (colour and alpha) per photo pixel, so any other shape would be read past.
#pragma once

#include "corvane_api.h"
#include "pixels/image_buffer.h"

namespace tarsel {

inline bool NetworkOutputFits(const CorvaneImage& output, const ImageBuffer& photo) {
  return output.data != nullptr && output.channels == 4 && output.width == photo.width &&
         output.height == photo.height;
}

}  // namespace tarsel
