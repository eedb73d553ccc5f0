// One photo file into an ImageHandler.
#include <utility>

#include "imagefiles/bmp_fallback.h"
#include "imagefiles/embedded_icc.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/image_library_messages.h"
#include "imagefiles/load_failure.h"
#include "imagefiles/photo_decoding.h"
#include "imagefiles/pixel_conversion.h"
#include "imagefiles/xmp_toolkit.h"

namespace tarsel {
namespace {

constexpr const char* kNotEnoughRam = "Not enough RAM to load image!";

}  // namespace

bool ImageHandler::LoadFile(std::filesystem::path newPath, const void* window, bool keepAlpha, bool& errorFlag,
                            std::string& message) {
  // A photo still held would leak when overwritten; holders normally release it first.
  ReleaseAll();
  path = std::move(newPath);
  const std::string shownPath = path.string();

  platform::ReadOnlyFile file;
  if (!file.Open(path)) return FailLoad(errorFlag, message, "Cannot get read access to file " + shownPath);

  const FREE_IMAGE_FORMAT format = DetectImageFormat(file, path);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
    return FailLoad(errorFlag, message, "Unknown format for file " + shownPath);
  // Only formats that the program can also save are opened.
  if (!FreeImage_FIFSupportsWriting(format))
    return FailLoad(errorFlag, message, "Image format is not writable for file " + shownPath);

  // Read first: the decoding needs the photo's orientation, and its profile
  // where FreeImage gives none.
  metadata = ReadPhotoMetadata(file.PathOfOpenFile());
  const DecodeOutcome outcome = DecodeWithFreeImage(file, format, window, keepAlpha, errorFlag, message);
  bool loaded = outcome == DecodeOutcome::kLoaded;
  if (outcome == DecodeOutcome::kNotDecoded && format == FIF_BMP) loaded = ReadBmpFile(file, image, 3);
  if (!loaded) {
    ReleaseAll();
    if (outcome == DecodeOutcome::kFailed) return false;
    return FailLoad(errorFlag, message, "Cannot load image " + shownPath);
  }

  // The toolkit opens by path; this path names the very file checked and decoded above.
  std::string toolkitMessages;
  xmp = ReadXmpMetadata(file.PathOfOpenFile(), toolkitMessages);
  if (!toolkitMessages.empty()) {
    // The photo loaded; its metadata's faults are only told.
    AddLoadWarning(errorFlag, message, "Metadata of " + shownPath + " partly unreadable: " + toolkitMessages);
  }
  return true;
}

ImageHandler::DecodeOutcome ImageHandler::DecodeWithFreeImage(platform::ReadOnlyFile& file, FREE_IMAGE_FORMAT format,
                                                              const void* window, bool keepAlpha, bool& errorFlag,
                                                              std::string& message) {
  auto fail = [&](const std::string& text) {
    FailLoad(errorFlag, message, text);
    return DecodeOutcome::kFailed;
  };
  const int flags = LoadFlagsFor(format);
  switch (CheckPictureSize(file, format, flags)) {
    case HeaderCheck::kTooLarge: return fail(kNotEnoughRam);
    case HeaderCheck::kUnreadable: return DecodeOutcome::kNotDecoded;
    case HeaderCheck::kFits: break;
  }
  std::string decoderMessages;
  {
    const ImageLibraryMessageCollector collector;
    sourceBitmap = DecodeBitmap(file, format, flags);
    decoderMessages = collector.Text();
  }
  if (sourceBitmap == nullptr) return DecodeOutcome::kNotDecoded;

  const std::int64_t width = FreeImage_GetWidth(sourceBitmap);
  const std::int64_t height = FreeImage_GetHeight(sourceBitmap);
  if (!FreeImage_HasPixels(sourceBitmap) || width == 0 || height == 0)
    return fail("Failed to load image " + path.string());
  if (width * height > kMaxPhotoPixels) return fail(kNotEnoughRam);

  const std::vector<std::uint8_t> embeddedProfile = ReadEmbeddedIccProfile(sourceBitmap, metadata);
  if (!NormalizeBitmapKind(sourceBitmap)) return fail("Unsupported pixel type in file " + path.string());
  // Shown and processed upright; a save into a format that keeps the tag
  // turns the result back (FinishSaving).
  if (!TurnUpright(sourceBitmap, metadata.Orientation())) return fail(kNotEnoughRam);
  appliedOrientation = metadata.Orientation();
  const int channels = ChannelCountOfBitmap(sourceBitmap);
  std::swap(image, nextImageBlock);  // taken when it fits, else freed
  if (!image.AllocateWithSpare(static_cast<std::int32_t>(FreeImage_GetWidth(sourceBitmap)),
                               static_cast<std::int32_t>(FreeImage_GetHeight(sourceBitmap)), channels, 1))
    return fail(kNotEnoughRam);

  SetupColorManagement(embeddedProfile.empty() ? nullptr : embeddedProfile.data(), embeddedProfile.size(), window,
                       errorFlag, message);

  const std::uint8_t* bits = FreeImage_GetBits(sourceBitmap);
  if (bits == nullptr) return fail("Could not get access to image buffer!");
  bitsPerPixel = static_cast<int>(FreeImage_GetBPP(sourceBitmap));
  ImportPixels(bits, image, bitsPerPixel / channels, FreeImage_GetPitch(sourceBitmap), channels, FI_RGBA_RED,
               FI_RGBA_GREEN, FI_RGBA_BLUE, true);

  // Imported, the bitmap would only hold 3 to 16 more bytes per pixel for
  // the photo's whole life.
  sourceResolution = Resolution{FreeImage_GetDotsPerMeterX(sourceBitmap), FreeImage_GetDotsPerMeterY(sourceBitmap)};
  FreeImage_Unload(sourceBitmap);
  sourceBitmap = nullptr;

  if (channels < 3) {
    if (!image.ConvertToRgb()) return fail("Could not convert grayscale image when loading!");
  } else if (channels >= 4 && !keepAlpha) {
    if (!image.ConvertToRgb()) return fail("Could not convert image when loading!");
  }
  // The JPEG decoder speaks only of damaged data (a file cut short, corrupt
  // segments) and still gives the picture, what it could not read grey: the
  // photo opens, and the user is told.
  if (format == FIF_JPEG && !decoderMessages.empty()) {
    AddLoadWarning(errorFlag, message,
                   "The photo " + path.string() + " is damaged, parts of it may be missing: " + decoderMessages);
  }
  return DecodeOutcome::kLoaded;
}

}  // namespace tarsel
