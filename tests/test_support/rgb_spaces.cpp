/*
 * Keeps a table of named RGB profile factories built with LittleCMS. Each factory call makes a new
 * profile that the caller must close. Adobe RGB is read from embedded bytes. The two monitor
 * profiles are built from primaries, a D65 white point and a single power-law curve.
 */
#include "test_support/rgb_spaces.h"

#include "test_support/test_photos.h"

namespace tarsel::test {
namespace {

// A matrix-and-curve RGB profile with D65 white.
cmsHPROFILE RgbProfile(const cmsCIExyYTRIPLE& primaries, double gamma) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // One curve object serves all three channels, so it is freed once, after the profile is created.
  cmsFreeToneCurve(curve);
  return profile;
}

cmsHPROFILE AdobeRgb() {
  const auto bytes = AdobeRgbProfile();
  // cmsOpenProfileFromMem returns null if the bytes do not parse as a profile.
  return cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

}  // namespace

const std::vector<RgbSpace>& RgbSpaces() {
  // The static table is built once, on first call. Its lambdas still make a new profile on every
  // `make()`.
  static const std::vector<RgbSpace> spaces = {
      {"sRGB", [] { return cmsCreate_sRGBProfile(); }},
      {"Adobe RGB", AdobeRgb},
      {"gamma 2.2 monitor", [] { return RgbProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, 2.2); }},
      {"wide gamut 2.4 monitor", [] { return RgbProfile({{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}}, 2.4); }},
  };
  return spaces;
}

}  // namespace tarsel::test
