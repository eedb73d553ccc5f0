// The mask stroke being painted: what the brush keeps from one frame's
// segment to the next.
#pragma once

#include "pixels/mask_brush.h"

namespace tarsel {

// The stroke being painted: where its last segment ended and what it does.
struct MaskStroke {
  int lastX = -1, lastY = -1;
  MaskOperation operation = MaskOperation::kAdd;
};

}  // namespace tarsel
