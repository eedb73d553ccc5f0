// The RGB profiles a photo and a monitor may have, made with LittleCMS:
// sRGB's curve has a linear part near black, the others are pure power laws,
// steepest near black.
#pragma once

#include <string>
#include <vector>

#include <lcms2.h>

namespace tarsel::test {

struct RgbSpace {
  std::string name;
  cmsHPROFILE (*make)();  // a new profile, closed by the caller
};

// sRGB, Adobe RGB, a gamma 2.2 monitor and a wide-gamut gamma 2.4 monitor.
const std::vector<RgbSpace>& RgbSpaces();

}  // namespace tarsel::test
