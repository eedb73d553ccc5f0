/*
 * Decides how a photo's samples become RGB and which ICC profile its copies will carry.
 * PlanDecodedColours accepts the result of a decoder that already turned inks into RGB; otherwise
 * it picks grey or RGB and passes the profile (the decoder's own, else one the metadata has) to
 * PlanPhotoColours. That function branches on the case: CMYK through CmykConversion, no profile,
 * an unusable profile, an RGB profile kept as it is (unless a PNG copy would refuse it), or a grey
 * profile through GreyConversion with sRGB for the copies.
 */
#include "imagefiles/photo_colour_plan.h"

#include <lcms2.h>

#include "imagefiles/jpeg_decoding.h"
#include "imagefiles/library_handles.h"
#include "imagefiles/png_profile_check.h"
#include "platform/byte_order.h"

namespace tarsel {
namespace {

// Offset of the colour-space signature in the header of an ICC profile.
constexpr std::size_t kColourSpaceField = 16;
constexpr std::uint32_t kGreySpace = 0x47524159;  // "GRAY"

// Asks LittleCMS for the size first and then fills a buffer of that size; any failure gives an
// empty vector, meaning no profile.
std::vector<std::uint8_t> MakeSrgbProfileBytes() {
  const ProfilePtr srgb(cmsCreate_sRGBProfile());
  cmsUInt32Number size = 0;
  if (srgb == nullptr || !cmsSaveProfileToMem(srgb.get(), nullptr, &size) || size == 0) return {};
  std::vector<std::uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(srgb.get(), bytes.data(), &size)) return {};
  return bytes;
}

}  // namespace

const std::vector<std::uint8_t>& SrgbProfileBytes() {
  // Built once on first use; if LittleCMS failed, the plan will carry an empty profile.
  static const std::vector<std::uint8_t> bytes = MakeSrgbProfileBytes();
  return bytes;
}

bool PlanPhotoColours(PhotoKind kind, PixelColours pixels, std::span<const std::uint8_t> embedded,
                      CmykLayout inkLayout, PhotoColourPlan& plan) {
  // Reset, so nothing from an earlier plan survives in any branch.
  plan = PhotoColourPlan();
  if (pixels == PixelColours::kCmyk) {
    // Make can record in profileLeftOut why the ink profile went unused; it gives null only when
    // no conversion can be made.
    plan.inks = CmykConversion::Make(embedded, inkLayout, plan.profileLeftOut);
    if (plan.inks == nullptr) return false;
    // Only a conversion through the profile yields sRGB; the ink formula leaves the copies without
    // a profile.
    if (plan.inks->ThroughProfile()) plan.profile = SrgbProfileBytes();
    return true;
  }
  if (embedded.empty()) return true;
  // An unusable profile is recorded and dropped, but the photo is still handled.
  if (const auto reason = UnusableProfileReason(embedded, pixels)) {
    plan.profileLeftOut = *reason;
    return true;
  }
  // Checked whole: the header is there. A grey photo may have an RGB profile.
  if (ReadBigEndian32(&embedded[kColourSpaceField]) != kGreySpace) {
    // Kept, it would make every save of a PNG photo fail.
    if (kind == PhotoKind::kPng) {
      if (auto refusal = PngWriterRefusal(embedded)) {
        plan.profileLeftOut = std::move(*refusal);
        return true;
      }
    }
    // The RGB profile is copied byte for byte and describes the unconverted samples.
    plan.profile.assign(embedded.begin(), embedded.end());
    return true;
  }
  // A grey profile converts the grey levels into sRGB, so the copies carry the sRGB profile rather
  // than the grey one.
  plan.grey = GreyConversion::Make(embedded);
  if (plan.grey == nullptr) return false;
  plan.profile = SrgbProfileBytes();
  return true;
}

bool PlanDecodedColours(PhotoKind kind, DecodedPhoto& decoded, int bitmapChannels, const PhotoMetadata& metadata,
                        PhotoColourPlan& plan) {
  // The decoder already converted the inks: kSrgbFromInks yields sRGB, and the formula yields no
  // profile.
  if (decoded.colours != DecodedColours::kAsStored) {
    plan = PhotoColourPlan();
    if (decoded.colours == DecodedColours::kSrgbFromInks) plan.profile = SrgbProfileBytes();
    plan.profileLeftOut = decoded.profileLeftOut;
    return true;
  }
  // Grey either when the file stores grey or when the bitmap has a single channel.
  const bool grey = decoded.greyPixels || bitmapChannels == 1;
  // The decoder's profile is moved out, leaving `decoded` without it.
  const std::vector<std::uint8_t> profile = EmbeddedIccProfile(std::move(decoded.iccProfile), metadata);
  return PlanPhotoColours(kind, grey ? PixelColours::kGrey : PixelColours::kRgb, profile, kJpegCmyk, plan);
}

}  // namespace tarsel
