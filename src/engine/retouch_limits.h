// The smallest photo the tool retouches: the network is never run over a
// picture of 4 × 4 pixels or less, so such a photo is refused where it would
// be opened, and a batch or the command line passes it by.
#pragma once

#include <cstdint>
#include <string>

namespace tarsel {

inline bool TooSmallToRetouch(std::int64_t width, std::int64_t height) { return width <= 4 && height <= 4; }

// What the user is told of such a photo, named by `name` (may be empty);
// worded so that the size it gives cannot be read as the least allowed.
inline std::string TooSmallToRetouchText(const std::string& name) {
  return "The photo " + (name.empty() ? std::string() : name + " ") + "is too small to retouch (4 × 4 pixels or less)";
}

}  // namespace tarsel
