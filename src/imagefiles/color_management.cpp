// Screen colour of a photo: its own profile (embedded, else sRGB) to the
// profile of the monitor that shows the window (else sRGB).
#include <cstring>
#include <exception>
#include <stdexcept>

#include <lcms2.h>

#include "imagefiles/file_bytes.h"
#include "imagefiles/image_handler.h"
#include "platform/monitor_profile.h"

namespace tarsel {
namespace {

constexpr const char* kCmsError = "CMS Error: Failed to load profile.";

// Only RGB profiles describe what the float RGB transforms convert.
ProfilePtr OpenRgbProfile(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0 || size > UINT32_MAX) return nullptr;
  ProfilePtr profile(cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size)));
  if (profile != nullptr && cmsGetColorSpace(profile.get()) != cmsSigRgbData) profile.reset();
  return profile;
}

// A profile as bytes, with the header fields that say nothing about colours
// (creation date, flags, rendering intent, profile id) blanked; empty when it
// cannot be written out.
std::vector<std::uint8_t> ColourContent(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size < 128) return {};
  std::vector<std::uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
  constexpr std::size_t kCreated = 24, kCreatedSize = 12, kFlags = 44, kIntent = 64, kId = 84, kIdSize = 16;
  std::memset(bytes.data() + kCreated, 0, kCreatedSize);
  std::memset(bytes.data() + kFlags, 0, 4);
  std::memset(bytes.data() + kIntent, 0, 4);
  std::memset(bytes.data() + kId, 0, kIdSize);
  return bytes;
}

// Whether converting from `a` to `b` would change nothing: the same colour
// content (the identity that the profile id stands for, without the
// creation date that two built-in sRGB profiles made a second apart differ in).
bool SameColourSpace(cmsHPROFILE a, cmsHPROFILE b) {
  const std::vector<std::uint8_t> first = ColourContent(a);
  return !first.empty() && first == ColourContent(b);
}

}  // namespace

void ImageHandler::SetupColorManagement(const std::uint8_t* profile, std::size_t profileSize, const void* window,
                                        bool& errorFlag, std::string& message) {
  try {
    sourceProfile = OpenRgbProfile(profile, profileSize);
    if (sourceProfile != nullptr) {
      SetIccProfile(profile, profileSize);
    } else {
      // Unparsable or not RGB: the photo is treated, and later saved, as one without a profile.
      SetIccProfile(nullptr, 0);
      sourceProfile.reset(cmsCreate_sRGBProfile());
    }

    DeleteTransforms();
    displayProfile.reset();

    std::filesystem::path monitorPath = platform::GetMonitorIccProfilePath(window);
    if (!monitorPath.empty()) {
      const std::vector<std::uint8_t> bytes = ReadFileBytes(monitorPath);
      displayProfile = OpenRgbProfile(bytes.data(), bytes.size());
      if (displayProfile == nullptr) monitorPath.clear();
    }
    if (displayProfile == nullptr) displayProfile.reset(cmsCreate_sRGBProfile());

    monitorProfileChanged = monitorPath != monitorProfilePath;
    monitorProfilePath = monitorPath;

    if (sourceProfile == nullptr || displayProfile == nullptr) throw std::runtime_error("no sRGB profile");
    // The photo already is in the monitor's colours (the common sRGB photo on
    // an sRGB screen): no transform, so the pixels are used as they are.
    if (SameColourSpace(sourceProfile.get(), displayProfile.get())) return;
    // A transform LittleCMS cannot build stays none; users then copy the pixels unchanged.
    rgbTransform.reset(cmsCreateTransform(sourceProfile.get(), TYPE_RGB_FLT, displayProfile.get(), TYPE_RGB_FLT,
                                          INTENT_PERCEPTUAL, 0));
    rgbaTransform.reset(cmsCreateTransform(sourceProfile.get(), TYPE_RGBA_FLT, displayProfile.get(), TYPE_RGBA_FLT,
                                           INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
    rgb8Transform = MakeEightBitTransform(sourceProfile.get(), displayProfile.get(), rgbTransform.get());
    tabledTransform = MatrixShaperTransform::Make(sourceProfile.get(), displayProfile.get(), rgbTransform.get());
  } catch (const std::exception&) {
    errorFlag = true;
    message = kCmsError;
  }
}

}  // namespace tarsel
