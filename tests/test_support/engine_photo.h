// A photo in an engine without a file, as SetDisplayImage leaves it for the
// processing: the image handler's pixels, the input over them and a result
// of the same size.
#pragma once

#include "engine/photo_engine.h"

namespace tarsel::test {

inline void GivePhotoWithResult(PhotoEngine& engine, int width, int height) {
  engine.imageHandler.image.Allocate(width, height, 3);
  engine.inputImage = engine.imageHandler.image;
  engine.resultImage.Allocate(width, height, 3);
}

}  // namespace tarsel::test
