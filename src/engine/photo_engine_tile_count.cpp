// The tile count of the next prediction.
#include "engine/photo_engine.h"
#include "engine/tile_count.h"

namespace tarsel {

int PhotoEngine::ComputeTileCount() {
  const ImageBuffer& photo = inputImage;
  return TileCountFor(faceSize, portraitScaleOverride, tileBase, photo.width, photo.height, predictor.ScaleFactor());
}

void PhotoEngine::SetPortraitScaleMode(int mode) {
  portraitScaleOverride = mode;
  predictor.tileCount = ComputeTileCount();
}

}  // namespace tarsel
