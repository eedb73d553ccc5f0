// Screen colour of a photo: its own profile (embedded, else sRGB) to the
// profile of the monitor that shows the window (else sRGB).
#include <exception>
#include <stdexcept>

#include "imagefiles/file_bytes.h"
#include "imagefiles/image_handler.h"
#include "platform/monitor_profile.h"

namespace tarsel {
namespace {

constexpr const char* kCmsError = "CMS Error: Failed to load profile.";

// Only RGB profiles describe what the float RGB transforms convert.
cmsHPROFILE OpenRgbProfile(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0 || size > UINT32_MAX) return nullptr;
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size));
  if (profile != nullptr && cmsGetColorSpace(profile) != cmsSigRgbData) {
    cmsCloseProfile(profile);
    profile = nullptr;
  }
  return profile;
}

}  // namespace

void ImageHandler::SetupColorManagement(const std::uint8_t* profile, std::size_t profileSize, const void* window,
                                        bool& errorFlag, std::string& message) {
  try {
    if (sourceProfile != nullptr) cmsCloseProfile(sourceProfile);
    sourceProfile = OpenRgbProfile(profile, profileSize);
    if (sourceProfile != nullptr) {
      SetIccProfile(profile, profileSize);
    } else {
      // Unparsable or not RGB: the photo is treated, and later saved, as one without a profile.
      SetIccProfile(nullptr, 0);
      sourceProfile = cmsCreate_sRGBProfile();
    }

    DeleteTransforms();
    if (displayProfile != nullptr) cmsCloseProfile(displayProfile);
    displayProfile = nullptr;

    std::filesystem::path monitorPath = platform::GetMonitorIccProfilePath(window);
    if (!monitorPath.empty()) {
      const std::vector<std::uint8_t> bytes = ReadFileBytes(monitorPath);
      displayProfile = OpenRgbProfile(bytes.data(), bytes.size());
      if (displayProfile == nullptr) monitorPath.clear();
    }
    if (displayProfile == nullptr) displayProfile = cmsCreate_sRGBProfile();

    monitorProfileChanged = monitorPath != monitorProfilePath;
    monitorProfilePath = monitorPath;

    if (sourceProfile == nullptr || displayProfile == nullptr) throw std::runtime_error("no sRGB profile");
    // A transform LittleCMS cannot build stays none; users then copy the pixels unchanged.
    rgbTransform = cmsCreateTransform(sourceProfile, TYPE_RGB_FLT, displayProfile, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
    rgbaTransform = cmsCreateTransform(sourceProfile, TYPE_RGBA_FLT, displayProfile, TYPE_RGBA_FLT, INTENT_PERCEPTUAL,
                                       cmsFLAGS_COPY_ALPHA);
  } catch (const std::exception&) {
    errorFlag = true;
    message = kCmsError;
  }
}

}  // namespace tarsel
