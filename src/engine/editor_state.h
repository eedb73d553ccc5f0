// What the editor keeps between frames besides the engine's view fields:
// the pointer over the image view and the mask stroke being painted.
#pragma once

#include "pixels/mask_brush.h"

namespace tarsel {

// The stroke being painted: where its last segment ended and what it does.
struct MaskStroke {
  int lastX = -1, lastY = -1;
  MaskOperation operation = MaskOperation::kAdd;
};

// The pointer over the image view.
struct ImageViewPointer {
  float lastX = 0, lastY = 0;    // the mouse in the last frame over the view
  bool strokeContinues = false;  // the last frame over the view painted
  // Bit b: mouse button b went down over the view and is still down. The
  // view acts only on these, never on a press that began on a control or a
  // dialog and then moved over the picture.
  unsigned pressesInView = 0;
  // The photo point that a moving zoom keeps under the cursor, fixed while
  // the cursor stays: measured again every frame from the view's whole-pixel
  // scroll it would creep by up to a screen pixel a frame.
  bool zoomAnchored = false;
  float anchorCursorX = 0, anchorCursorY = 0;
  float anchorImageX = 0, anchorImageY = 0;
};

}  // namespace tarsel
