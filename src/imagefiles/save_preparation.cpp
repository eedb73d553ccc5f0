// Turning the retouched result into a bitmap ready to be written: pixels in
// the kind the target format takes, then the photo's metadata, orientation,
// colour profile and thumbnail.
#include "imagefiles/bitmap_writing.h"

#include <FreeImage.h>
#include "imagefiles/exif_orientation.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/image_library_messages.h"
#include "imagefiles/pixel_conversion.h"
#include "imagefiles/png_profile_check.h"
#include "imagefiles/save_format.h"
#include "imagefiles/save_thumbnail.h"
#include "pixels/parallel_rows.h"
#include "pixels/pixel_memory.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

constexpr int kThumbnailSize = 100;

// FreeImage keeps the bottom row first: scan line i holds output row
// height − 1 − i, so the picture stays upright.
std::uint8_t* ScanLineOfRow(FIBITMAP* bitmap, std::int64_t row, std::int64_t height) {
  return FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - row));
}

void FillRows(const ImageBuffer& output, FIBITMAP* bitmap, SaveBitmapKind kind, bool keepAlpha, std::int64_t begin,
              std::int64_t end) {
  const std::int64_t width = output.width, height = output.height;
  const int channels = output.channels;
  const float* rows = output.data + begin * width * channels;
  // The 32-bit bitmap has no row padding: whole slices convert at once.
  if (kind == SaveBitmapKind::kBgra8 && (channels == 4 || channels == 1)) {
    std::uint8_t* lowest = ScanLineOfRow(bitmap, end - 1, height);
    const auto sliceHeight = static_cast<std::int32_t>(end - begin);
    if (channels == 4) {
      ExportRgbaToBgra8(rows, lowest, output.width, sliceHeight, keepAlpha, 255.0f);
    } else {
      ExportGrayToBgra8(rows, lowest, output.width, sliceHeight, 255.0f);
    }
    return;
  }
  for (std::int64_t row = begin; row < end; ++row, rows += width * channels) {
    std::uint8_t* line = ScanLineOfRow(bitmap, row, height);
    switch (kind) {
      case SaveBitmapKind::kBgr8:
      case SaveBitmapKind::kBgra8:
        ExportRowToBgr8(rows, channels, line, width, BitsPerPixelOf(kind) / 8, keepAlpha);
        break;
      case SaveBitmapKind::kRgb16:
      case SaveBitmapKind::kRgba16:
        ExportRowToRgb16(rows, channels, reinterpret_cast<std::uint16_t*>(line), width,
                         kind == SaveBitmapKind::kRgba16);
        break;
    }
  }
}

// The bitmap of `kind` at the output's size over a pixel block of the
// program's allocator (`bits`, which must outlive the bitmap), filled from
// the output.
BitmapPtr BuildSaveBitmap(const ImageBuffer& output, SaveBitmapKind kind, bool keepAlpha, PixelBlock& bits) {
  const int bitsPerPixel = BitsPerPixelOf(kind);
  // FreeImage's own row length: whole 32-bit words.
  const std::size_t pitch = (static_cast<std::size_t>(output.width) * bitsPerPixel + 31) / 32 * 4;
  bits = AllocatePixelBytes(pitch * static_cast<std::size_t>(output.height));
  if (!bits) return nullptr;
  const bool eightBit = ImageTypeOf(kind) == FIT_BITMAP;
  BitmapPtr bitmap(FreeImage_ConvertFromRawBitsEx(
      FALSE, bits.get(), ImageTypeOf(kind), output.width, output.height, static_cast<int>(pitch),
      static_cast<unsigned>(bitsPerPixel), eightBit ? FI_RGBA_RED_MASK : 0, eightBit ? FI_RGBA_GREEN_MASK : 0,
      eightBit ? FI_RGBA_BLUE_MASK : 0, FALSE));
  if (bitmap == nullptr) {
    bits.reset();
    return nullptr;
  }
  RunRowSlices(output.height, ProcessorThreads(),
               [&](std::int64_t begin, std::int64_t end) {
                 FillRows(output, bitmap.get(), kind, keepAlpha, begin, end);
               });
  return bitmap;
}

bool IsSavableChannelCount(int channels) { return channels == 1 || channels == 3 || channels == 4; }

}  // namespace

void ImageHandler::UnloadOutputBitmap() {
  outputBitmap.reset();
  outputBits.reset();  // after the bitmap that points to it
}

bool ImageHandler::PrepareForSaving(std::filesystem::path target, bool keepAlpha, std::string& message) {
  if (!output->HasPixels() || !IsSavableChannelCount(output->channels)) {
    message = "Image data not allocated\n";
    return false;
  }
  KeepImageLibraryMessages();
  UnloadOutputBitmap();

  saveFormat = FreeImage_GetFIFFromFilename(target.c_str());
  const SaveBitmapKind kind = ChooseSaveBitmapKind(static_cast<FREE_IMAGE_FORMAT>(saveFormat), bitsPerPixel, keepAlpha);
  // A format that cannot hold this kind of bitmap would only fail later,
  // after the file had been started.
  if (!CanWriteBitmapKind(static_cast<FREE_IMAGE_FORMAT>(saveFormat), kind)) {
    message = "Format is not supported";
    return false;
  }
  outputBitmap = BuildSaveBitmap(*output, kind, keepAlpha, outputBits);
  if (outputBitmap == nullptr) {
    message = "Not enough RAM to save image!";
    return false;
  }
  return true;
}

bool ImageHandler::FinishSaving(std::string& message) {
  output.Release();
  outputOrientation = 1;
  if (outputBitmap != nullptr && sourceResolution) {
    // The EXIF, IPTC and XMP go into the encoded file (WriteOutputFile).
    FreeImage_SetDotsPerMeterX(outputBitmap.get(), sourceResolution->dotsPerMeterX);
    FreeImage_SetDotsPerMeterY(outputBitmap.get(), sourceResolution->dotsPerMeterY);
    if (appliedOrientation != 1 && FormatKeepsExifOrientation(static_cast<FREE_IMAGE_FORMAT>(saveFormat))) {
      // Written unturned, the picture would be shown turned twice.
      if (!ApplyPictureTurn(outputBitmap, StoredOrientationTurn(appliedOrientation))) {
        message = "Failed to restore the orientation of the image";
        return false;
      }
      outputOrientation = appliedOrientation;
    }
    FreeImage_DestroyICCProfile(outputBitmap.get());
    // A profile that PNG's writer refuses would take the whole file with it.
    const auto refusal = saveFormat == FIF_PNG && !iccProfile.empty() ? PngWriterRefusal(iccProfile) : std::nullopt;
    if (refusal) {
      message = "The colour profile of " + path.string() + " was left out of its PNG copy: " + *refusal;
    } else if (!iccProfile.empty()) {
      FreeImage_CreateICCProfile(outputBitmap.get(), iccProfile.data(), static_cast<long>(iccProfile.size()));
    }
    FreeImage_SetThumbnail(outputBitmap.get(), nullptr);
    // The bitmap keeps a copy of its own.
    if (const BitmapPtr thumbnail = MakeSaveThumbnail(outputBitmap.get(), kThumbnailSize))
      FreeImage_SetThumbnail(outputBitmap.get(), thumbnail.get());
  }
  saveFlags = SaveFlagsFor(static_cast<FREE_IMAGE_FORMAT>(saveFormat), sourceChroma);
  return true;
}

bool ImageHandler::WriteOutputFile(const std::filesystem::path& target, std::string& warning, std::string& reason,
                                   const std::atomic<bool>* abandon) {
  return WriteBitmapFile(outputBitmap.get(), static_cast<FREE_IMAGE_FORMAT>(saveFormat), saveFlags, target, metadata,
                         outputOrientation, warning, reason, abandon);
}

}  // namespace tarsel
