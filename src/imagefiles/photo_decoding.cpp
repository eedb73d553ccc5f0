#include "imagefiles/photo_decoding.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "imagefiles/exif_orientation.h"
#include "imagefiles/header_dimensions.h"

namespace tarsel {
namespace {

platform::ReadOnlyFile& FileOf(fi_handle handle) { return *static_cast<platform::ReadOnlyFile*>(handle); }

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) return 0;
  const std::size_t bytes = static_cast<std::size_t>(size) * count;
  return static_cast<unsigned>(FileOf(handle).Read(buffer, bytes) / size);
}

unsigned DLL_CALLCONV WriteProc(void*, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin) {
  return FileOf(handle).Seek(offset, origin) ? 0 : -1;
}

long DLL_CALLCONV TellProc(fi_handle handle) { return static_cast<long>(FileOf(handle).Tell()); }

bool WithinCap(std::int64_t width, std::int64_t height) {
  return width >= 0 && height >= 0 && (width == 0 || height <= kMaxPhotoPixels / width);
}

}  // namespace

FreeImageIO& ReadOnlyFileIo() {
  static FreeImageIO io{ReadProc, WriteProc, SeekProc, TellProc};
  return io;
}

FREE_IMAGE_FORMAT DetectImageFormat(platform::ReadOnlyFile& file, const std::filesystem::path& path) {
  file.Seek(0, SEEK_SET);
  FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&ReadOnlyFileIo(), &file, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  return format;
}

int LoadFlagsFor(FREE_IMAGE_FORMAT format) { return format == FIF_JPEG ? JPEG_ACCURATE : 0; }

HeaderCheck CheckPictureSize(platform::ReadOnlyFile& file, FREE_IMAGE_FORMAT format, int flags) {
  if (HasOwnHeaderParser(format)) {
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), 1 << 20)));
    if (!file.ReadAt(0, head.data(), head.size())) return HeaderCheck::kUnreadable;
    const auto size = ParseHeaderDimensions(format, head);
    if (!size) return HeaderCheck::kUnreadable;
    return WithinCap(size->width, size->height) ? HeaderCheck::kFits : HeaderCheck::kTooLarge;
  }
  if (!FreeImage_FIFSupportsNoPixels(format)) return HeaderCheck::kFits;  // checked again after decoding
  file.Seek(0, SEEK_SET);
  FIBITMAP* header = FreeImage_LoadFromHandle(format, &ReadOnlyFileIo(), &file, flags | FIF_LOAD_NOPIXELS);
  if (header == nullptr) return HeaderCheck::kUnreadable;
  const bool fits = WithinCap(FreeImage_GetWidth(header), FreeImage_GetHeight(header));
  FreeImage_Unload(header);
  return fits ? HeaderCheck::kFits : HeaderCheck::kTooLarge;
}

FIBITMAP* DecodeBitmap(platform::ReadOnlyFile& file, FREE_IMAGE_FORMAT format, int flags) {
  file.Seek(0, SEEK_SET);
  return FreeImage_LoadFromHandle(format, &ReadOnlyFileIo(), &file, flags);
}

bool NormalizeBitmapKind(FIBITMAP*& bitmap) {
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_UINT16:
    case FIT_FLOAT:
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBF:
    case FIT_RGBAF: return true;
    case FIT_BITMAP: break;
    default: return false;
  }
  const unsigned bits = FreeImage_GetBPP(bitmap);
  const bool transparent = FreeImage_IsTransparent(bitmap);
  if (bits == 24 || bits == 32) return true;
  if (bits == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK && !transparent) return true;
  FIBITMAP* converted = transparent ? FreeImage_ConvertTo32Bits(bitmap) : FreeImage_ConvertTo24Bits(bitmap);
  if (converted == nullptr) return false;
  FreeImage_CloneMetadata(converted, bitmap);
  FreeImage_Unload(bitmap);
  bitmap = converted;
  return true;
}

bool TurnUpright(FIBITMAP*& bitmap, int orientation) { return ApplyPictureTurn(bitmap, UprightTurn(orientation)); }

}  // namespace tarsel
