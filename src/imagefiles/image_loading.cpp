// One photo file into an ImageHandler.
#include <utility>

#include <FreeImage.h>

#include "imagefiles/bmp_fallback.h"
#include "imagefiles/embedded_icc.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/load_failure.h"
#include "imagefiles/photo_decoding.h"
#include "imagefiles/photo_probe.h"
#include "imagefiles/pixel_conversion.h"
#include "imagefiles/xmp_toolkit.h"

namespace tarsel {
namespace {

constexpr const char* kNotEnoughRam = "Not enough RAM to load image!";

void JoinProblems(std::string& problems, const std::string& more) {
  if (more.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += more;
}

}  // namespace

bool ImageHandler::LoadFile(std::filesystem::path newPath, const void* window, bool keepAlpha, bool& errorFlag,
                            std::string& message) {
  // A photo still held would leak when overwritten; holders normally release it first.
  ReleaseAll();
  path = std::move(newPath);
  const std::string shownPath = path.string();

  platform::ReadOnlyFile file;
  if (!file.Open(path)) return FailLoad(errorFlag, message, "Cannot get read access to file " + shownPath);
  const PhotoProbe probe = ProbeOpenFile(file, shownPath, PhotoUse::kEditing);
  if (!probe.ok) return FailLoad(errorFlag, message, probe.message);

  // Read first: the decoding needs the photo's orientation, and its profile
  // where the decoder gives none. The library reads by path; this path names
  // the very file checked above.
  std::string metadataProblems;
  metadata = ReadPhotoMetadata(file.PathOfOpenFile(), metadataProblems);
  DecodedPhoto decoded = DecodePhoto(probe.kind, file);
  if (decoded.bitmap != nullptr) {
    if (!ImportDecodedPhoto(decoded, window, keepAlpha, errorFlag, message)) {
      ReleaseAll();
      return false;
    }
  } else if (!(decoded.unknownBmpLayout && ReadBmpFile(file, image, 3))) {
    ReleaseAll();
    return FailLoad(errorFlag, message, "Cannot load image " + shownPath + ": " + decoded.failure);
  }

  std::string xmpProblems;
  xmp = XmpMetadataOfPacket(metadata.XmpPacket(), xmpProblems);
  JoinProblems(metadataProblems, xmpProblems);
  // The photo loaded; its metadata's faults are only told.
  if (!metadataProblems.empty())
    AddLoadWarning(errorFlag, message, "Metadata of " + shownPath + " partly unreadable: " + metadataProblems);
  return true;
}

bool ImageHandler::ImportDecodedPhoto(DecodedPhoto& decoded, const void* window, bool keepAlpha, bool& errorFlag,
                                      std::string& message) {
  const std::string shownPath = path.string();
  sourceBitmap = decoded.bitmap.release();
  const int channels = ChannelCountOfBitmap(sourceBitmap);
  std::vector<std::uint8_t> embeddedProfile = EmbeddedIccProfile(std::move(decoded.iccProfile), metadata);
  if (!embeddedProfile.empty()) {
    if (const auto reason = UnusableProfileReason(embeddedProfile, channels == 1)) {
      // Kept, it would make every save of the photo fail or its colours wrong.
      AddLoadWarning(errorFlag, message,
                     "The colour profile of " + shownPath + " cannot be used and was left out: " + *reason);
      embeddedProfile.clear();
    }
  }
  // Shown and processed upright; a save into a format that keeps the tag
  // turns the result back (FinishSaving).
  if (!TurnUpright(sourceBitmap, metadata.Orientation())) return FailLoad(errorFlag, message, kNotEnoughRam);
  appliedOrientation = metadata.Orientation();
  std::swap(image, nextImageBlock);  // taken when it fits, else freed
  if (!image.AllocateWithSpare(static_cast<std::int32_t>(FreeImage_GetWidth(sourceBitmap)),
                               static_cast<std::int32_t>(FreeImage_GetHeight(sourceBitmap)), channels, 1))
    return FailLoad(errorFlag, message, kNotEnoughRam);

  SetupColorManagement(embeddedProfile.empty() ? nullptr : embeddedProfile.data(), embeddedProfile.size(), window,
                       errorFlag, message);

  const std::uint8_t* bits = FreeImage_GetBits(sourceBitmap);
  if (bits == nullptr) return FailLoad(errorFlag, message, "Could not get access to image buffer!");
  bitsPerPixel = static_cast<int>(FreeImage_GetBPP(sourceBitmap));
  ImportPixels(bits, image, bitsPerPixel / channels, FreeImage_GetPitch(sourceBitmap), channels, FI_RGBA_RED,
               FI_RGBA_GREEN, FI_RGBA_BLUE, true);

  // Imported, the bitmap would only hold 1 to 16 more bytes per pixel for
  // the photo's whole life.
  sourceResolution = Resolution{FreeImage_GetDotsPerMeterX(sourceBitmap), FreeImage_GetDotsPerMeterY(sourceBitmap)};
  FreeImage_Unload(sourceBitmap);
  sourceBitmap = nullptr;

  if (channels < 3) {
    if (!image.ConvertToRgb()) return FailLoad(errorFlag, message, "Could not convert grayscale image when loading!");
  } else if (channels >= 4 && !keepAlpha) {
    if (!image.ConvertToRgb()) return FailLoad(errorFlag, message, "Could not convert image when loading!");
  }
  // The decoders give what they could read of a damaged file (the rest grey
  // or black): the photo opens, and the user is told.
  if (!decoded.damage.empty()) {
    AddLoadWarning(errorFlag, message,
                   "The photo " + shownPath + " is damaged, parts of it may be missing: " + decoded.damage);
  }
  return true;
}

}  // namespace tarsel
