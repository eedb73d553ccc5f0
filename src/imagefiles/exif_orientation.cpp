/*
 * Maps EXIF orientations 2..8 to a rotation plus flips and applies such a turn to a FreeImage
 * bitmap. StoredOrientationTurn reuses UprightTurn except for 6 and 8, whose quarter turns go the
 * other way.
 */
#include "imagefiles/exif_orientation.h"

#include <utility>

namespace tarsel {

PictureTurn UprightTurn(int orientation) {
  switch (orientation) {
    case 2: return {0, false, true};
    case 3: return {180, false, false};
    case 4: return {0, true, false};
    case 5: return {90, true, false};
    case 6: return {-90, false, false};
    case 7: return {-90, true, false};
    case 8: return {90, false, false};
    default: return {};
  }
}

PictureTurn StoredOrientationTurn(int orientation) {
  switch (orientation) {
    case 6: return {90, false, false};
    case 8: return {-90, false, false};
    // Flips, the half turn and the two diagonal mirrors undo themselves.
    default: return UprightTurn(orientation);
  }
}

bool ApplyPictureTurn(BitmapPtr& bitmap, const PictureTurn& turn) {
  if (bitmap == nullptr) return false;
  BitmapPtr rotated;
  // With a rotation, the flips work on the new bitmap, and it replaces the caller's only when they
  // succeed.
  if (turn.rotation % 360 != 0) {
    rotated.reset(FreeImage_Rotate(bitmap.get(), turn.rotation));
    if (rotated == nullptr) return false;
  }
  FIBITMAP* turned = rotated != nullptr ? rotated.get() : bitmap.get();
  // Flips in place, vertical first as PictureTurn orders; a failed flip skips the next one.
  const bool flipped = (!turn.flipVertically || FreeImage_FlipVertical(turned)) &&
                       (!turn.flipHorizontally || FreeImage_FlipHorizontal(turned));
  if (!flipped) return false;
  if (rotated != nullptr) bitmap = std::move(rotated);
  return true;
}

}  // namespace tarsel
