// How a photo's samples become the RGB the program works in, and which
// profile then describes them. RGB samples keep the photo's own profile. A
// grey photo with a grey profile and a CMYK photo with a CMYK profile are
// taken through it into sRGB (their copies then carry the sRGB profile, so
// that they show as the photo did); without a usable profile, grey is taken
// as it is and CMYK by the ink formula (see CmykConversion), and the copies
// carry no profile.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagefiles/cmyk_conversion.h"
#include "imagefiles/embedded_icc.h"
#include "imagefiles/grey_conversion.h"
#include "imagefiles/photo_decoding.h"
#include "imagefiles/photo_metadata.h"
#include "imagefiles/photo_probe.h"

namespace tarsel {

struct PhotoColourPlan {
  // The RGB profile of the pixels once converted; empty for none (sRGB by
  // convention, and the copies carry none).
  std::vector<std::uint8_t> profile;
  std::unique_ptr<GreyConversion> grey;  // for grey levels through their own profile
  std::unique_ptr<CmykConversion> inks;  // for CMYK samples
  // Why the photo's embedded profile was left out; empty when it was used
  // or there was none.
  std::string profileLeftOut;
};

// The plan for samples of `pixels` of a photo file of `kind` that embeds
// `embedded` (empty for none). CMYK samples are laid out as `inkLayout`
// says. A PNG photo's own profile is kept only when a PNG copy can carry it
// (see PngWriterRefusal). False only when LittleCMS cannot make a
// conversion that the profile allows (no memory).
bool PlanPhotoColours(PhotoKind kind, PixelColours pixels, std::span<const std::uint8_t> embedded,
                      CmykLayout inkLayout, PhotoColourPlan& plan);

// The plan for a photo that DecodePhoto decoded into a bitmap of
// `bitmapChannels`: the inks its decoder took into RGB already, or its
// samples with the profile the decoder found, else the one the metadata
// library read. False as PlanPhotoColours.
bool PlanDecodedColours(PhotoKind kind, DecodedPhoto& decoded, int bitmapChannels, const PhotoMetadata& metadata,
                        PhotoColourPlan& plan);

// LittleCMS's sRGB profile as bytes, made once.
const std::vector<std::uint8_t>& SrgbProfileBytes();

}  // namespace tarsel
