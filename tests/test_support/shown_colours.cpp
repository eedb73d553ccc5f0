/*
 * Reads a saved picture as a viewer would show it and gives its colours in sRGB on a 0..255 scale.
 * FreeImage loads the file as float RGBA, with rows taken top first. LittleCMS converts the RGB
 * values from the file's ICC profile, or from sRGB when the file has none, with perceptual intent.
 * Alpha is scaled to 0..255 on its own. LargestDifference then compares two such results value by
 * value.
 */
#include "test_support/shown_colours.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "test_support/test_photos.h"

namespace tarsel::test {

std::vector<float> LittleCmsToSrgb(const std::vector<std::uint8_t>& profile, std::uint32_t format, const void* pixels,
                                   std::size_t count) {
  // An empty profile means the pixels are sRGB already. A profile that LittleCMS cannot open
  // leaves `source` null, so no transform is made and the function throws.
  cmsHPROFILE source = profile.empty()
                           ? cmsCreate_sRGBProfile()
                           : cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      source != nullptr ? cmsCreateTransform(source, format, srgb, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0) : nullptr;
  if (source != nullptr) cmsCloseProfile(source);
  cmsCloseProfile(srgb);
  if (transform == nullptr) throw std::runtime_error("LittleCMS cannot convert from the profile");
  std::vector<float> rgb(count * 3);
  cmsDoTransform(transform, pixels, rgb.data(), static_cast<cmsUInt32Number>(count));
  cmsDeleteTransform(transform);
  // Values outside gamut are clamped before scaling, so 1.2 gives 255 and -0.1 gives 0.
  for (float& value : rgb) value = std::clamp(value, 0.0f, 1.0f) * 255.0f;
  return rgb;
}

ShownPicture ShownAsSrgb(const std::filesystem::path& path) {
  // ReadSavedPhoto is used here for its profile alone, because it also recovers a PNG's iCCP
  // chunk.
  const SavedPhoto saved = ReadSavedPhoto(path);  // for the profile, a PNG's included
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  FIBITMAP* bitmap = FreeImage_Load(format, path.c_str(), format == FIF_JPEG ? JPEG_ACCURATE : 0);
  FIBITMAP* floats = bitmap != nullptr ? FreeImage_ConvertToRGBAF(bitmap) : nullptr;
  if (bitmap != nullptr) FreeImage_Unload(bitmap);
  if (floats == nullptr) throw std::runtime_error("cannot read " + path.string());
  ShownPicture shown;
  shown.width = static_cast<int>(FreeImage_GetWidth(floats));
  shown.height = static_cast<int>(FreeImage_GetHeight(floats));
  std::vector<float> rgb;
  for (int y = 0; y < shown.height; ++y) {
    // FreeImage keeps the bottom row first, so output row y reads stored row height - 1 - y.
    const auto* row = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(floats, shown.height - 1 - y));
    for (int x = 0; x < shown.width; ++x) {
      rgb.insert(rgb.end(), {row[x].red, row[x].green, row[x].blue});
      shown.alpha.push_back(row[x].alpha * 255.0f);
    }
  }
  FreeImage_Unload(floats);
  // The float RGB is always passed as TYPE_RGB_FLT, whatever the file's own depth was.
  shown.rgb = LittleCmsToSrgb(saved.iccProfile, TYPE_RGB_FLT, rgb.data(), rgb.size() / 3);
  return shown;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // Pictures of different lengths give infinity, so any tolerance fails; two empty pictures give
  // 0.
  if (a.size() != b.size()) return INFINITY;
  float largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
  return largest;
}

}  // namespace tarsel::test
