// libpng reports a fatal fault through png_error, which longjmps to the
// setjmp of png_jmpbuf: the functions that set it hold no object with a
// destructor across libpng calls, and what must survive the jump lives in
// PngReading.
#include "imagefiles/png_decoding.h"

#include <png.h>

#include <bit>
#include <cstring>
#include <vector>

namespace tarsel {
namespace {

struct PngReading {
  explicit PngReading(platform::ReadOnlyFile& f) : file(f) {}
  ~PngReading() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
  PngReading(const PngReading&) = delete;
  PngReading& operator=(const PngReading&) = delete;

  platform::ReadOnlyFile& file;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string failure;
  bool ended = false;  // the file ran out
  // The bitmap the rows go into, decided from the header.
  FREE_IMAGE_TYPE type = FIT_BITMAP;
  int bytesPerPixel = 0;
  bool alpha = false;
  int passes = 1;
};

void OnError(png_structp png, png_const_charp message) {
  auto& reading = *static_cast<PngReading*>(png_get_error_ptr(png));
  if (reading.failure.empty()) reading.failure = message;
  png_longjmp(png, 1);
}

// Warnings concern ancillary chunks (a profile libpng drops, a bad checksum
// of a chunk it skips); the picture is not affected.
void OnWarning(png_structp, png_const_charp) {}

constexpr const char* kEndsEarly = "the file ends before its picture does";

// A file that ends in the middle of its picture data: the missing bytes are
// given once as zeros, which the decompressor soon finds invalid, so that
// the rows the data held still come; the next read stops.
void OnRead(png_structp png, png_bytep data, std::size_t length) {
  auto& reading = *static_cast<PngReading*>(png_get_io_ptr(png));
  if (reading.ended) png_error(png, kEndsEarly);
  const std::size_t got = reading.file.Read(data, length);
  if (got == length) return;
  std::memset(data + got, 0, length - got);
  reading.ended = true;
  reading.failure = kEndsEarly;
}

bool Create(PngReading& reading) {
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning);
  if (reading.png == nullptr) return false;
  reading.info = png_create_info_struct(reading.png);
  if (reading.info == nullptr) return false;
  reading.file.Seek(0, SEEK_SET);
  png_set_read_fn(reading.png, &reading, OnRead);
  // The metadata library reads these; libpng need not inflate them.
  static constexpr png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0eXIf\0sPLT\0hIST\0tIME";
  png_set_keep_unknown_chunks(reading.png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 7);
  return true;
}

bool ReadInfo(PngReading& reading) {
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_read_info(reading.png, reading.info);
  return true;
}

// The bitmap that FreeImage has always made of each kind of PNG: grey stays
// grey, a palette or a transparent colour becomes RGB or RGBA, 16 bits stay.
void ChooseBitmap(PngReading& reading) {
  const int colour = png_get_color_type(reading.png, reading.info);
  const bool deep = png_get_bit_depth(reading.png, reading.info) == 16;
  const bool transparency = png_get_valid(reading.png, reading.info, PNG_INFO_tRNS) != 0;
  const bool grey = colour == PNG_COLOR_TYPE_GRAY && !transparency;
  reading.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  const int channels = grey ? 1 : reading.alpha ? 4 : 3;
  reading.bytesPerPixel = channels * (deep ? 2 : 1);
  reading.type = !deep ? FIT_BITMAP : grey ? FIT_UINT16 : reading.alpha ? FIT_RGBA16 : FIT_RGB16;
}

bool SetTransforms(PngReading& reading) {
  png_structp png = reading.png;
  if (setjmp(png_jmpbuf(png))) return false;
  const int colour = png_get_color_type(png, reading.info);
  const int depth = png_get_bit_depth(png, reading.info);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, reading.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if ((colour & PNG_COLOR_MASK_COLOR) == 0 && reading.bytesPerPixel > 2) png_set_gray_to_rgb(png);
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  if (depth <= 8 && reading.bytesPerPixel >= 3) png_set_bgr(png);
  // A file that states its gamma is shown at a screen gamma of 2.2, as the
  // image library has always shown it; one that states none is left alone.
  double gamma = 0;
  if (png_get_gAMA(png, reading.info, &gamma) && gamma > 0) png_set_gamma(png, 2.2, gamma);
  reading.passes = png_set_interlace_handling(png);
  png_read_update_info(png, reading.info);
  const std::size_t expected = std::size_t{png_get_image_width(png, reading.info)} * reading.bytesPerPixel;
  if (png_get_rowbytes(png, reading.info) != expected) {
    reading.failure = "its rows do not decode to the pixels its header states";
    return false;
  }
  return true;
}

// Row reads over every pass; an interlaced file's early passes fill whole
// blocks, so a file that breaks off shows a coarse picture, not specks.
int ReadRows(PngReading& reading, png_bytep* rows, png_uint_32 height) {
  volatile int done = 0;
  if (setjmp(png_jmpbuf(reading.png))) return done;
  for (int pass = 0; pass < reading.passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(reading.png, nullptr, rows[y]);
      done = done + 1;
    }
  }
  return done;
}

std::optional<PhotoHeader> HeaderOf(PngReading& reading) {
  PhotoHeader header;
  header.width = png_get_image_width(reading.png, reading.info);
  header.height = png_get_image_height(reading.png, reading.info);
  header.bitmapBytesPerPixel = reading.bytesPerPixel;
  header.hasAlpha = reading.alpha;
  return header;
}

}  // namespace

std::optional<PhotoHeader> ReadPngHeader(platform::ReadOnlyFile& file, std::string& reason) {
  PngReading reading(file);
  if (!Create(reading) || !ReadInfo(reading)) {
    reason = reading.failure.empty() ? "libpng cannot start" : reading.failure;
    return std::nullopt;
  }
  ChooseBitmap(reading);
  return HeaderOf(reading);
}

DecodedPhoto DecodePng(platform::ReadOnlyFile& file) {
  DecodedPhoto photo;
  PngReading reading(file);
  if (!Create(reading) || !ReadInfo(reading)) {
    photo.failure = reading.failure.empty() ? "libpng cannot start" : reading.failure;
    return photo;
  }
  ChooseBitmap(reading);
  photo.greyPixels = (png_get_color_type(reading.png, reading.info) & PNG_COLOR_MASK_COLOR) == 0;
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (png_get_iCCP(reading.png, reading.info, &name, &compression, &profile, &profileSize) && profile != nullptr)
    photo.iccProfile.assign(profile, profile + profileSize);
  png_uint_32 dotsX = 0, dotsY = 0;
  int unit = 0;
  const bool resolution = png_get_pHYs(reading.png, reading.info, &dotsX, &dotsY, &unit) != 0;
  if (!SetTransforms(reading)) {
    photo.failure = reading.failure;
    return photo;
  }

  const std::int64_t width = png_get_image_width(reading.png, reading.info);
  const std::int64_t height = png_get_image_height(reading.png, reading.info);
  photo.bitmap = AllocateBitmap(reading.type, width, height, reading.bytesPerPixel);
  if (photo.bitmap == nullptr) {
    photo.failure = "not enough memory for its picture";
    return photo;
  }
  FIBITMAP* bitmap = photo.bitmap.get();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * reading.bytesPerPixel;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::int64_t y = 0; y < height; ++y) rows[y] = FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - y));
  // The passes of an interlaced file each leave parts of a row as they were.
  if (reading.passes > 1) {
    for (png_bytep row : rows) std::memset(row, 0, rowBytes);
  }
  const std::int64_t expected = height * reading.passes;
  const int done = ReadRows(reading, rows.data(), static_cast<png_uint_32>(height));
  if (done == 0) {
    photo.bitmap.reset();
    photo.failure = reading.failure;
    return photo;
  }
  if (done < expected) {
    if (reading.passes == 1) {
      for (std::int64_t y = done; y < height; ++y) std::memset(rows[y], 0, rowBytes);
    }
    photo.damage = reading.failure;
  }
  if (resolution && unit == PNG_RESOLUTION_METER && dotsX > 0 && dotsY > 0) {
    FreeImage_SetDotsPerMeterX(bitmap, dotsX);
    FreeImage_SetDotsPerMeterY(bitmap, dotsY);
  }
  return photo;
}

}  // namespace tarsel
