/*
 * Checks a profile's bytes and gives a readable reason when it cannot be used.
 * UnusableProfileReason first runs StructureFault on the raw bytes. It then opens the profile in
 * its own LittleCMS context, whose error handler keeps the first message. Next it checks the
 * device class, connection space and colour space against the photo's pixels. Last it builds a
 * transform into sRGB, which makes LittleCMS read the tags a conversion needs.
 */
#include "imagefiles/embedded_icc.h"

#include <lcms2.h>

#include "imagefiles/library_handles.h"
#include "platform/byte_order.h"

namespace tarsel {
namespace {

constexpr std::size_t kHeaderBytes = 128;

// The user data is the string given to cmsCreateContext; only the first message is kept, later
// ones are dropped.
void KeepFirstError(cmsContext context, cmsUInt32Number, const char* text) {
  auto* errors = static_cast<std::string*>(cmsGetContextUserData(context));
  if (errors != nullptr && errors->empty() && text != nullptr) *errors = text;
}

std::string SignatureText(std::uint32_t signature) {
  std::string text;
  // The highest byte comes first, and any unprintable byte shows as '?'.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((signature >> shift) & 0xFF);
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text;
}

// The structure that every writer of the photo's formats checks again: the
// signature, and a tag table whose tags all lie inside the profile.
std::optional<std::string> StructureFault(std::span<const std::uint8_t> profile) {
  // The 128-byte header plus the 4-byte tag count that follows it.
  if (profile.size() < kHeaderBytes + 4) return "it is too short to be one";
  // The big-endian size field at offset 0 must equal the span's length exactly.
  if (!IsAcceptableIccProfile(profile))
    return "its size field says " + std::to_string(ReadBigEndian32(profile.data())) + " bytes, and it holds " +
           std::to_string(profile.size());
  if (ReadBigEndian32(&profile[36]) != 0x61637370) return "it lacks the profile signature";  // "acsp"
  // 64-bit values keep 12 × i and the bounds below from overflowing.
  const std::uint64_t tags = ReadBigEndian32(&profile[kHeaderBytes]);
  // Each entry is 12 bytes; a 200-byte profile has room for (200 − 132) / 12 = 5.
  if (tags > (profile.size() - kHeaderBytes - 4) / 12) return "its tag table runs beyond its end";
  for (std::uint64_t i = 0; i < tags; ++i) {
    const std::uint8_t* entry = &profile[kHeaderBytes + 4 + 12 * i];
    const std::uint64_t start = ReadBigEndian32(entry + 4), length = ReadBigEndian32(entry + 8);
    // Written as a subtraction so that start + length cannot wrap.
    if (start > profile.size() || length > profile.size() - start)
      return "its tag '" + SignatureText(ReadBigEndian32(entry)) + "' lies outside it";
  }
  return std::nullopt;
}

const char* NameOf(PixelColours pixels) {
  switch (pixels) {
    case PixelColours::kGrey: return "grey";
    case PixelColours::kCmyk: return "CMYK";
    case PixelColours::kRgb: break;
  }
  return "RGB";
}

bool DescribesPixels(cmsColorSpaceSignature space, PixelColours pixels) {
  switch (pixels) {
    // A grey photo also accepts an RGB profile.
    case PixelColours::kGrey: return space == cmsSigGrayData || space == cmsSigRgbData;
    case PixelColours::kCmyk: return space == cmsSigCmykData;
    case PixelColours::kRgb: break;
  }
  return space == cmsSigRgbData;
}

// The sample format of a transform from a profile of `space` (one that
// DescribesPixels accepts).
cmsUInt32Number FormatOf(cmsColorSpaceSignature space) {
  if (space == cmsSigGrayData) return TYPE_GRAY_FLT;
  // CMYK uses 16-bit samples, as CmykConversion's transform does.
  if (space == cmsSigCmykData) return TYPE_CMYK_16;
  return TYPE_RGB_FLT;
}

std::optional<std::string> ColourFault(cmsHPROFILE profile, PixelColours pixels) {
  switch (cmsGetDeviceClass(profile)) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass: break;
    default: return "it is a '" + SignatureText(cmsGetDeviceClass(profile)) + "' profile, not one of a picture's colours";
  }
  const cmsColorSpaceSignature pcs = cmsGetPCS(profile);
  if (pcs != cmsSigXYZData && pcs != cmsSigLabData) return "its connection space is no colour space";
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
  if (DescribesPixels(space, pixels)) return std::nullopt;
  return "it describes '" + SignatureText(space) + "' colours, and the photo's are " + NameOf(pixels);
}

}  // namespace

bool IsAcceptableIccProfile(std::span<const std::uint8_t> profile) {
  return profile.size() >= 4 && ReadBigEndian32(profile.data()) == profile.size();
}

std::vector<std::uint8_t> EmbeddedIccProfile(std::vector<std::uint8_t> fromDecoder, const PhotoMetadata& metadata) {
  // The decoder's profile wins; the metadata's is used only when that is empty.
  return fromDecoder.empty() ? metadata.IccProfile() : fromDecoder;
}

std::optional<std::string> UnusableProfileReason(std::span<const std::uint8_t> profile, PixelColours pixels) {
  if (auto fault = StructureFault(profile)) return fault;
  std::string errors;
  // Declared first, deleted last: the profiles and the transform are made in it.
  const ContextPtr context(cmsCreateContext(nullptr, &errors));
  if (context == nullptr) return "LittleCMS cannot start";
  cmsSetLogErrorHandlerTHR(context.get(), KeepFirstError);
  const ProfilePtr opened(
      cmsOpenProfileFromMemTHR(context.get(), profile.data(), static_cast<cmsUInt32Number>(profile.size())));
  // When the handler caught no message, a fixed text stands in.
  if (opened == nullptr) return errors.empty() ? "LittleCMS cannot read it" : errors;
  if (auto fault = ColourFault(opened.get(), pixels)) return fault;
  // Converting reads every tag the transforms need.
  const ProfilePtr srgb(cmsCreate_sRGBProfileTHR(context.get()));
  const cmsUInt32Number format = FormatOf(cmsGetColorSpace(opened.get()));
  // The RGB output matches the sample type of the input: 16-bit for CMYK, float otherwise.
  const cmsUInt32Number rgb = format == TYPE_CMYK_16 ? TYPE_RGB_16 : TYPE_RGB_FLT;
  const TransformPtr transform(
      srgb != nullptr
          ? cmsCreateTransformTHR(context.get(), opened.get(), format, srgb.get(), rgb, INTENT_PERCEPTUAL, 0)
          : nullptr);
  if (transform == nullptr) return errors.empty() ? "LittleCMS cannot convert from it" : errors;
  return std::nullopt;
}

}  // namespace tarsel
