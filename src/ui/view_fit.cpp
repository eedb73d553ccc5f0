/*
 * Fits a picture into an area. The scale is the smaller of the two side ratios, the shown sizes
 * are truncated and kept between 1 and the area, and the spare space is split evenly on both
 * sides.
 */
#include "ui/view_fit.h"

#include <algorithm>

namespace tarsel {

FittedPicture FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  FittedPicture fitted;
  fitted.scale = std::min(static_cast<float>(areaWidth) / static_cast<float>(pictureWidth),
                          static_cast<float>(areaHeight) / static_cast<float>(pictureHeight));
  // For example, 4000 by 3000 into 800 by 800 gives a scale of 0.2 and a size of 800 by 600,
  // placed at x 0 and y 100.
  fitted.width = std::clamp(static_cast<int>(static_cast<float>(pictureWidth) * fitted.scale), 1, areaWidth);
  fitted.height = std::clamp(static_cast<int>(static_cast<float>(pictureHeight) * fitted.scale), 1, areaHeight);
  fitted.x = (areaWidth - fitted.width) / 2;
  fitted.y = (areaHeight - fitted.height) / 2;
  return fitted;
}

}  // namespace tarsel
