// The portrait-scale selector's icons.
#pragma once

namespace tarsel {

// The icon of the "Auto" button for a measured portrait scale: the close-up,
// half-length or full-length icon of its class, the automatic icon when
// nothing was measured (-1) or the measurement is off (0).
int AutoPortraitScaleIcon(float faceSize);

}  // namespace tarsel
