// The arithmetic of the image view: where the picture goes, how the zoom
// moves and how screen points map to photo pixels. The view's magnification
// is fit × zoom × zoom display pixels per screen pixel: the zoom value
// (1..3) applies twice.
#pragma once

#include <optional>

namespace tarsel {

constexpr float kMinZoom = 1.0f;
constexpr float kMaxZoom = 3.0f;

// The view for one frame, in the coordinates of the window it is drawn in.
struct ImageViewPlacement {
  // False when the area cannot show the picture (fit not above 0, or a value
  // that is not finite): nothing is drawn and no input taken.
  bool drawable = false;
  float fit = 0;                     // screen pixels per display pixel at zoom 1
  float areaWidth = 0, areaHeight = 0;
  float childX = 0, childWidth = 0;  // the view's own window: x and width
  int shownWidth = 0, shownHeight = 0;  // the picture's size on screen
  int top = 0;                       // the picture's offset below the view's top
};

// The view at cursor (cursorX, cursorY) in an area of width × height less a
// bottom bar of `bar` pixels, for a display picture of displayWidth ×
// displayHeight at zoom `zoom`.
ImageViewPlacement PlaceImageView(float cursorX, float cursorY, int width, int height, float bar, int displayWidth,
                                  int displayHeight, float zoom);

// The zoom target after a wheel movement of `wheel` notches (keys add half
// notches): a notch is 1/15, 2/15 above 2; always within 1..3.
float NextZoomTarget(float target, float wheel);

// The zoom one frame of `frameSeconds` later on its way to `target`: 3 zoom
// units a second, frames longer than 1/30 s counted as 1/30 s, so the zoom
// takes the same time at any frame rate and never jumps after a stall; it
// lands on the target once within 0.31 of a step of it.
float AnimateZoom(float zoom, float target, float frameSeconds);

// Photo pixel coordinate of a view coordinate `offset` (relative to the image
// position) at scroll `scroll`.
float ViewToImage(float scroll, float offset, float displayScale, float fit, float zoom);
// The scroll that puts photo coordinate `image` under view coordinate `cursor`.
float ZoomScroll(float image, float cursor, float displayScale, float fit, float zoom);

// The zoom popup's percentage: screen pixels per photo pixel once the zoom
// has reached its target (fit × display scale × target²) × 100, truncated.
int ZoomPercent(float fit, float displayScale, float target);

// A photo coordinate as the whole pixel it lies in (truncated), kept within
// the brush's coordinate limit; none when it is not a finite number.
std::optional<int> ToPixelCoordinate(float value);

// The brush ring's radius on screen: the brush radius (photo pixels) as shown.
float BrushRingRadius(int brushRadius, float displayScale, float fit, float zoom);

// Which mouse buttons count for the view this frame (bit b for button b of
// 0..2): a button counts from a press made while the view was hovered until
// it is let go.
unsigned UpdatePressesInView(unsigned presses, const bool (&down)[3], const bool (&clicked)[3], bool hovered);

}  // namespace tarsel
