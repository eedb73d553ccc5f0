// The tile count the network is run with: fewer for a distant figure, more for
// a close-up, growing with the photo's size. The inference library works on
// the photo reduced to 1/count of its size, so that faces come out about the
// same size in the network's pixels whatever the photo.
#pragma once

namespace tarsel {

enum PortraitClass : int {
  kPortraitCloseUp = 1,
  kPortraitHalfLength = 2,
  kPortraitFullLength = 3,
};

// The class of a measured portrait scale: above 0.25 a close-up, above 0.14 a
// half-length, above 0.001 a full-length portrait; anything else (-1 = not
// measured, 0 = measurement off) counts as a close-up. The first bound is
// compared in single precision, the others in double after widening, so a
// scale of exactly 0.25f is a half-length and 0.14f (slightly above 0.14) too.
int PortraitClassOf(float faceSize);

// The tile count for a width × height photo: the average side divided by a
// tile unit of tileBase × 1000 × class / (scaleFactor / 100) pixels,
// truncated and kept within 1..25. A non-zero `portraitScaleOverride` replaces
// the measured class; an override outside 1..3 gives 1. `scaleFactor` is the
// predictor's percentage (100 by default).
int TileCountFor(float faceSize, int portraitScaleOverride, int tileBase, int width, int height, float scaleFactor);

}  // namespace tarsel
