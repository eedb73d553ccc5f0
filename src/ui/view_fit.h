// Fitting a picture into an area: the largest size of the picture's shape
// that fits, centred.
#pragma once

namespace tarsel {

struct FittedPicture {
  float scale = 0;  // area pixels per picture pixel
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FittedPicture&) const = default;
};

// The picture of pictureWidth × pictureHeight fitted into areaWidth ×
// areaHeight, scaled up or down (shown sizes truncated); all zero when the
// picture or the area has no size.
FittedPicture FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

}  // namespace tarsel
