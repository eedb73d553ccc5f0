// The smallest photo the tool retouches: the network is never run over a
// picture of at most 4 × 4 pixels, so such a photo opens but can never be
// retouched or saved.
#pragma once

#include <string>

namespace tarsel {

inline bool TooSmallToRetouch(int width, int height) { return width <= 4 && height <= 4; }

// What the user is told of such a photo, named by `name` (may be empty).
inline std::string TooSmallToRetouchText(const std::string& name) {
  return "The photo " + (name.empty() ? std::string() : name + " ") + "is too small to retouch (at most 4 × 4 pixels)";
}

}  // namespace tarsel
