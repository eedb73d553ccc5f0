// The tile count of the next prediction.
#include "engine/photo_engine.h"
#include "pixels/tile_count.h"

namespace tarsel {

int PhotoEngine::ComputeTileCount() {
  const ImageBuffer& photo = inputImage;
  return TileCountFor(faceSize, portraitScaleOverride, tileBase, photo.width, photo.height, predictor.ScaleFactor());
}

void PhotoEngine::SetPortraitScaleMode(int mode) {
  portraitScaleOverride = mode;
  // The photo that the batch thread loads and frees is not the window's to
  // measure: the batch's next prediction counts its tiles with the new scale.
  if (batchQueue.batchThreadActive.load(std::memory_order_acquire)) return;
  predictor.tileCount = ComputeTileCount();
}

}  // namespace tarsel
