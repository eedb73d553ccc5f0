/*
 * Converts a photo's CMYK samples to 16-bit RGB in one of two ways, chosen once in Make. A
 * converter built from a usable profile holds a LittleCMS transform into sRGB. Any other converter
 * keeps only the layout and uses the ink formula. ToRgb16 takes whichever path that holds, so the
 * samples passed to it must match the layout given to Make.
 */
#include "imagefiles/cmyk_conversion.h"

#include <lcms2.h>

#include "imagefiles/embedded_icc.h"

namespace tarsel {
namespace {

// The ink of each sample as a fraction (0 none, 1 full), by the formula.
template <typename Sample>
void FormulaToRgb16(const Sample* samples, std::uint16_t* rgb, std::size_t count, const CmykLayout& layout) {
  const double maximum = layout.bitsPerSample == 16 ? 65535.0 : 255.0;
  // Stepping by samplesPerPixel skips any samples after the fourth.
  for (std::size_t i = 0; i < count; ++i, samples += layout.samplesPerPixel, rgb += 3) {
    double ink[4];
    for (int s = 0; s < 4; ++s) {
      const double fraction = samples[s] / maximum;
      // With `inverted`, a sample of 0 means full ink, so the fraction is flipped.
      ink[s] = layout.inverted ? 1.0 - fraction : fraction;
    }
    const double paper = 1.0 - ink[3];
    // Example, 8-bit with cyan 0 and black 128: paper = 1 − 128/255 ≈ 0.498, so red ≈ 0.498 ×
    // 65535 + 0.5, giving 32639.
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint16_t>((1.0 - ink[c]) * paper * 65535.0 + 0.5);
  }
}

}  // namespace

std::unique_ptr<CmykConversion> CmykConversion::Make(std::span<const std::uint8_t> profile, CmykLayout layout,
                                                     std::string& profileLeftOut) {
  std::unique_ptr<CmykConversion> conversion(new CmykConversion(layout));
  // No profile: the formula is used and `profileLeftOut` stays untouched.
  if (profile.empty()) return conversion;
  if (const auto reason = UnusableProfileReason(profile, PixelColours::kCmyk)) {
    profileLeftOut = *reason;
    return conversion;
  }
  const ProfilePtr cmyk(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
  const ProfilePtr srgb(cmsCreate_sRGBProfile());
  if (cmyk == nullptr || srgb == nullptr) return nullptr;
  // EXTRA_SH makes LittleCMS pass over samples after the fourth, and FLAVOR_SH marks inverted
  // samples, matching what the formula does.
  const cmsUInt32Number format = COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) |
                                 BYTES_SH(layout.bitsPerSample == 16 ? 2 : 1) |
                                 EXTRA_SH(layout.samplesPerPixel - 4) | FLAVOR_SH(layout.inverted ? 1 : 0);
  conversion->transform_.reset(
      cmsCreateTransform(cmyk.get(), format, srgb.get(), TYPE_RGB_16, INTENT_PERCEPTUAL, 0));
  if (conversion->transform_ == nullptr) return nullptr;
  return conversion;
}

void CmykConversion::ToRgb16(const void* samples, std::uint16_t* rgb, std::size_t count) const {
  if (transform_ != nullptr) {
    cmsDoTransform(transform_.get(), samples, rgb, static_cast<cmsUInt32Number>(count));
  } else if (layout_.bitsPerSample == 16) {
    FormulaToRgb16(static_cast<const std::uint16_t*>(samples), rgb, count, layout_);
  } else {
    FormulaToRgb16(static_cast<const std::uint8_t*>(samples), rgb, count, layout_);
  }
}

}  // namespace tarsel
