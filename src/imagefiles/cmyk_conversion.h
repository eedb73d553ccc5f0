// A photo's CMYK samples (print workflows' JPEGs and TIFFs) into the RGB the
// program works in: through the photo's own profile with LittleCMS into
// sRGB, as any colour-managed viewer shows them, or, for a photo without a
// profile that can be used, by the plain formula of inks on white paper
// (red = (1 − cyan) × (1 − black), and so on), as such a photo has always
// been shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imagefiles/library_handles.h"

namespace tarsel {

// How the samples lie: 8 or 16 bits each, `samplesPerPixel` to a pixel of
// which the first four are cyan, magenta, yellow and black (the others, an
// alpha say, are passed over), 0 meaning no ink, or full ink where
// `inverted` (Adobe's CMYK JPEGs).
struct CmykLayout {
  int bitsPerSample = 8;
  int samplesPerPixel = 4;
  bool inverted = false;
};

class CmykConversion {
 public:
  // Through `profile` when it is a CMYK profile that can be used (see
  // UnusableProfileReason), else by the formula, with `profileLeftOut` saying
  // why a profile given was not used. None only when LittleCMS cannot make
  // the transform of a usable profile (no memory).
  static std::unique_ptr<CmykConversion> Make(std::span<const std::uint8_t> profile, CmykLayout layout,
                                              std::string& profileLeftOut);

  // Whether the colours go through the photo's profile (the result is sRGB).
  bool ThroughProfile() const { return transform_ != nullptr; }

  // `count` pixels of samples laid out as the layout says into R, G, B
  // 16-bit values, three a pixel. May run on several threads at once.
  void ToRgb16(const void* samples, std::uint16_t* rgb, std::size_t count) const;

 private:
  explicit CmykConversion(CmykLayout layout) : layout_(layout) {}
  CmykLayout layout_;
  TransformPtr transform_;
};

}  // namespace tarsel
