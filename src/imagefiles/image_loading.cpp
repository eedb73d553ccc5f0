// One photo file into an ImageHandler.
#include <utility>

#include <FreeImage.h>

#include "imagefiles/bmp_fallback.h"
#include "imagefiles/embedded_icc.h"
#include "imagefiles/exif_orientation.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/jpeg_strip_import.h"
#include "imagefiles/load_failure.h"
#include "imagefiles/photo_colour_plan.h"
#include "imagefiles/photo_decoding.h"
#include "imagefiles/photo_probe.h"
#include "imagefiles/pixel_conversion.h"
#include "imagefiles/xmp_toolkit.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

constexpr const char* kNotEnoughRam = "Not enough RAM to load image!";
constexpr const char* kNoColourMemory = "Not enough RAM to convert the colours of the image!";
// The resolution of a picture whose file gives none: the image library's
// default of 72 dots per inch.
constexpr unsigned kDefaultDotsPerMeter = 2835;

void JoinProblems(std::string& problems, const std::string& more) {
  if (more.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += more;
}

}  // namespace

bool ImageHandler::LoadFile(std::filesystem::path newPath, const void* window, bool keepAlpha, bool& errorFlag,
                            std::string& message, const DecodeWatcher* watcher) {
  // A photo still held would leak when overwritten; holders normally release it first.
  ReleaseAll();
  path = std::move(newPath);
  const std::string shownPath = path.string();

  platform::ReadOnlyFile file;
  // Why it cannot be opened is part of the message: a folder run, whose
  // photos are not probed one by one beforehand, shows only this.
  std::string failure;
  if (!OpenPhotoFile(file, path, shownPath, failure)) return FailLoad(errorFlag, message, failure);
  const PhotoProbe probe = ProbeOpenFile(file, shownPath, PhotoUse::kEditing);
  if (!probe.ok) return FailLoad(errorFlag, message, probe.message);

  // Read first: the decoding needs the photo's orientation, and its profile
  // where the decoder gives none. The library reads by path; this path names
  // the very file checked above.
  std::string metadataProblems;
  metadata = ReadPhotoMetadata(file, probe.kind, shownPath, metadataProblems);
  if (probe.kind == PhotoKind::kJpeg) {
    if (!LoadJpegInBands(file, window, errorFlag, message, watcher)) {
      ReleaseAll();
      return false;
    }
  } else {
    DecodedPhoto decoded = DecodePhoto(probe.kind, file);
    if (decoded.bitmap != nullptr) {
      if (!ImportDecodedPhoto(probe.kind, decoded, window, keepAlpha, errorFlag, message)) {
        ReleaseAll();
        return false;
      }
    } else if (!(decoded.unknownBmpLayout && ReadBarePlainBmp(file))) {
      ReleaseAll();
      return FailLoad(errorFlag, message, "Cannot load image " + shownPath + ": " + decoded.failure);
    }
  }

  std::string xmpProblems;
  xmp = XmpMetadataOfPacket(metadata.XmpPacket(), xmpProblems);
  JoinProblems(metadataProblems, xmpProblems);
  // The photo loaded; its metadata's faults are only told.
  if (!metadataProblems.empty())
    AddLoadWarning(errorFlag, message, "Metadata of " + shownPath + " partly unreadable: " + metadataProblems);
  return true;
}

void ImageHandler::TellProfileLeftOut(const std::string& reason, bool& errorFlag, std::string& message) const {
  // Kept, it would make every save of the photo fail or its colours wrong.
  if (!reason.empty())
    AddLoadWarning(errorFlag, message,
                   "The colour profile of " + path.string() + " cannot be used and was left out: " + reason);
}

bool ImageHandler::ReadBarePlainBmp(const platform::ReadOnlyFile& file) {
  const auto layout = ReadBmpFile(file, image, 3);
  if (!layout) return false;
  // What a decoded photo of its kind records, so that its copies do not
  // depend on the photo loaded before it.
  bitsPerPixel = 24;
  sourceResolution = Resolution{kDefaultDotsPerMeter, kDefaultDotsPerMeter};
  if (layout->dotsPerMeterX > 0 && layout->dotsPerMeterY > 0)
    sourceResolution =
        Resolution{static_cast<unsigned>(layout->dotsPerMeterX), static_cast<unsigned>(layout->dotsPerMeterY)};
  return true;
}

void ImageHandler::TellDamage(const std::string& damage, bool& errorFlag, std::string& message) const {
  // The decoders give what they could read of a damaged file (the rest grey
  // or black): the photo opens, and the user is told.
  if (!damage.empty()) {
    AddLoadWarning(errorFlag, message,
                   "The photo " + path.string() + " is damaged, parts of it may be missing: " + damage);
  }
}

bool ImageHandler::ImportDecodedPhoto(PhotoKind kind, DecodedPhoto& decoded, const void* window, bool keepAlpha,
                                      bool& errorFlag, std::string& message) {
  sourceBitmap = std::move(decoded.bitmap);
  const int channels = ChannelCountOfBitmap(sourceBitmap.get());
  PhotoColourPlan colours;
  if (!PlanDecodedColours(kind, decoded, channels, metadata, colours))
    return FailLoad(errorFlag, message, kNoColourMemory);
  TellProfileLeftOut(colours.profileLeftOut, errorFlag, message);
  // Shown and processed upright; a save into a format that keeps the tag
  // turns the result back (FinishSaving).
  if (!TurnUpright(sourceBitmap, metadata.Orientation())) return FailLoad(errorFlag, message, kNotEnoughRam);
  appliedOrientation = metadata.Orientation();
  std::swap(image, nextImageBlock);  // taken when it fits, else freed
  if (!image.AllocateWithSpare(static_cast<std::int32_t>(FreeImage_GetWidth(sourceBitmap.get())),
                               static_cast<std::int32_t>(FreeImage_GetHeight(sourceBitmap.get())), channels, 1))
    return FailLoad(errorFlag, message, kNotEnoughRam);

  SetupColorManagement(colours.profile.empty() ? nullptr : colours.profile.data(), colours.profile.size(), window,
                       errorFlag, message);

  const std::uint8_t* bits = FreeImage_GetBits(sourceBitmap.get());
  if (bits == nullptr) return FailLoad(errorFlag, message, "Could not get access to image buffer!");
  bitsPerPixel = static_cast<int>(FreeImage_GetBPP(sourceBitmap.get()));
  ImportPixels(bits, image, bitsPerPixel / channels, FreeImage_GetPitch(sourceBitmap.get()), channels, FI_RGBA_RED,
               FI_RGBA_GREEN, FI_RGBA_BLUE, true);

  // Imported, the bitmap would only hold 1 to 16 more bytes per pixel for
  // the photo's whole life.
  sourceResolution =
      Resolution{FreeImage_GetDotsPerMeterX(sourceBitmap.get()), FreeImage_GetDotsPerMeterY(sourceBitmap.get())};
  sourceBitmap.reset();

  if (channels < 3) {
    if (!image.ConvertToRgb()) return FailLoad(errorFlag, message, "Could not convert grayscale image when loading!");
  } else if (channels >= 4 && !keepAlpha) {
    if (!image.ConvertToRgb()) return FailLoad(errorFlag, message, "Could not convert image when loading!");
  }
  if (colours.grey != nullptr) colours.grey->Apply(image, ProcessorThreads());
  TellDamage(decoded.damage, errorFlag, message);
  return true;
}

bool ImageHandler::LoadJpegInBands(platform::ReadOnlyFile& file, const void* window, bool& errorFlag,
                                   std::string& message, const DecodeWatcher* watcher) {
  const std::string cannotLoad = "Cannot load image " + path.string() + ": ";
  file.Seek(0, SEEK_SET);
  JpegDecoder decoder(file);
  if (!decoder.ReadHeader() || !decoder.Start()) return FailLoad(errorFlag, message, cannotLoad + decoder.Failure());
  const bool grey = decoder.OutputBytesPerPixel() == 1;
  const PixelColours pixels = grey ? PixelColours::kGrey
                              : decoder.OutputBytesPerPixel() == 4 ? PixelColours::kCmyk
                                                                   : PixelColours::kRgb;
  PhotoColourPlan colours;
  if (!PlanPhotoColours(PhotoKind::kJpeg, pixels, EmbeddedIccProfile(decoder.IccProfile(), metadata), kJpegCmyk,
                        colours))
    return FailLoad(errorFlag, message, kNoColourMemory);
  TellProfileLeftOut(colours.profileLeftOut, errorFlag, message);

  const int orientation = metadata.Orientation();
  const bool sideways = UprightTurn(orientation).rotation % 180 != 0;
  const std::int32_t width = decoder.OutputWidth(), height = decoder.OutputHeight();
  std::swap(image, nextImageBlock);  // taken when it fits, else freed
  // Grey photos too are held as RGB.
  if (!image.AllocateWithSpare(sideways ? height : width, sideways ? width : height, 3, 1))
    return FailLoad(errorFlag, message, kNotEnoughRam);
  SetupColorManagement(colours.profile.empty() ? nullptr : colours.profile.data(), colours.profile.size(), window,
                       errorFlag, message);

  if (watcher != nullptr && watcher->started) watcher->started(image);
  const JpegStripOutcome outcome =
      DecodeJpegInto(decoder, image, orientation, watcher != nullptr ? watcher->rowsPlaced : UprightRowsPlaced(),
                     {colours.grey.get(), colours.inks.get()});
  if (!outcome.decoded) return FailLoad(errorFlag, message, cannotLoad + decoder.Failure());
  appliedOrientation = orientation;
  sourceChroma = decoder.Sampling();
  bitsPerPixel = grey ? 8 : 24;
  sourceResolution = Resolution{kDefaultDotsPerMeter, kDefaultDotsPerMeter};
  if (const auto density = decoder.Resolution()) {
    const auto x = DotsPerMeter(density->x, density->unit), y = DotsPerMeter(density->y, density->unit);
    if (x && y) sourceResolution = Resolution{*x, *y};
  }
  TellDamage(outcome.damage, errorFlag, message);
  return true;
}

}  // namespace tarsel
