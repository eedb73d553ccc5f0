// Turning pictures by their EXIF orientation. The loader shows a photo
// upright by turning its pixels as the tag says; a save into a format that
// keeps the tag turns them back, so that the tag and the pixels agree again.
#pragma once

#include <FreeImage.h>

#include "imagefiles/library_handles.h"

namespace tarsel {

// One way of turning a picture: a rotation (degrees, counter-clockwise
// positive, a multiple of 90), then a vertical flip, then a horizontal flip.
struct PictureTurn {
  int rotation = 0;
  bool flipVertically = false;
  bool flipHorizontally = false;
  bool operator==(const PictureTurn&) const = default;
};

// The turn that makes a picture stored with EXIF `orientation` upright
// (the JPEG loader's own turn), and the turn that brings the upright picture
// back to how it was stored. Orientations outside 2..8 need no turn.
// Orientations 5 and 7 mirror across a diagonal, so each is its own inverse.
PictureTurn UprightTurn(int orientation);
PictureTurn StoredOrientationTurn(int orientation);

// The formats whose viewers honour the orientation tag that the save writes
// (JPEG and TIFF): their copies keep the photo's stored orientation. Other
// formats are saved upright, with the tag, where they hold one, set to 1.
inline bool FormatKeepsExifOrientation(FREE_IMAGE_FORMAT format) { return format == FIF_JPEG || format == FIF_TIFF; }

// Applies `turn` to `bitmap`; a rotation replaces the bitmap (metadata kept,
// the old one unloaded). False when FreeImage cannot turn this kind of bitmap.
bool ApplyPictureTurn(BitmapPtr& bitmap, const PictureTurn& turn);

}  // namespace tarsel
