/*
 * Builds a BMP file with a version-5 header and channel masks from a 32-bit FreeImage bitmap, into
 * EncodedFileMemory. HeaderBytes assembles the 138 header bytes little-endian in a fixed array.
 * EncodeBmpWithAlpha checks the bitmap with EncodesBmpWithAlpha and checks that the sizes fit the
 * format's 32-bit fields. It then writes the header and each scan line in FreeImage's bottom-first
 * order.
 */
#include "imagefiles/bmp_encoding.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tarsel {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 124;  // BITMAPV5HEADER
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kSrgbSpace = 0x73524742;  // "sRGB"
constexpr std::uint32_t kImagesIntent = 4;        // perceptual

class HeaderBytes {
 public:
  HeaderBytes& Put(std::uint32_t value, int bytes) {
    // Least significant byte first: Put(0x12345678, 4) writes 78 56 34 12.
    for (int i = 0; i < bytes; ++i) bytes_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  HeaderBytes& Zeros(int count) {
    // Skipping is enough because the array starts zeroed and each header is written once.
    at_ += static_cast<std::size_t>(count);  // the bytes start as zeros
    return *this;
  }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return at_; }

 private:
  // 14 + 124 = 138 bytes, exactly the file and info headers.
  std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> bytes_{};
  std::size_t at_ = 0;
};

}  // namespace

bool EncodesBmpWithAlpha(FIBITMAP* bitmap) {
  // Only pixel-holding standard bitmaps of 32 bits and nonzero size qualify.
  return bitmap != nullptr && FreeImage_HasPixels(bitmap) && FreeImage_GetImageType(bitmap) == FIT_BITMAP &&
         FreeImage_GetBPP(bitmap) == 32 && FreeImage_GetWidth(bitmap) > 0 && FreeImage_GetHeight(bitmap) > 0;
}

bool EncodeBmpWithAlpha(FIBITMAP* bitmap, EncodedFileMemory& memory, std::string& failure) {
  if (!EncodesBmpWithAlpha(bitmap)) {
    failure = "not a picture with alpha";
    return false;
  }
  const std::uint64_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
  const std::uint64_t rowBytes = width * 4, pixelBytes = rowBytes * height;
  const std::uint64_t fileBytes = kFileHeaderBytes + kInfoHeaderBytes + pixelBytes;
  // The whole file must fit the 32-bit size field: 1000 × 1000 pixels give 4,000,000 + 138 bytes.
  if (fileBytes > std::numeric_limits<std::uint32_t>::max() || width > INT32_MAX || height > INT32_MAX) {
    failure = "the picture is too large for a BMP file";
    return false;
  }
  HeaderBytes header;
  // The pixels start right after both headers, at byte 138.
  header.Put('B', 1).Put('M', 1).Put(static_cast<std::uint32_t>(fileBytes), 4).Put(0, 4)
      .Put(kFileHeaderBytes + kInfoHeaderBytes, 4);
  header.Put(kInfoHeaderBytes, 4)
      .Put(static_cast<std::uint32_t>(width), 4)
      .Put(static_cast<std::uint32_t>(height), 4)  // positive: the bottom row first
      .Put(1, 2)
      .Put(32, 2)
      .Put(kBitFields, 4)
      .Put(static_cast<std::uint32_t>(pixelBytes), 4)
      .Put(FreeImage_GetDotsPerMeterX(bitmap), 4)
      .Put(FreeImage_GetDotsPerMeterY(bitmap), 4)
      .Put(0, 4)  // colours used
      .Put(0, 4)  // colours important
      // A pixel read as a little-endian number: B, G, R, A in memory.
      .Put(0x00FF0000, 4)
      .Put(0x0000FF00, 4)
      .Put(0x000000FF, 4)
      .Put(0xFF000000, 4)
      .Put(kSrgbSpace, 4)
      .Zeros(36 + 12)  // end points and gammas, unused for sRGB
      .Put(kImagesIntent, 4)
      .Put(0, 4)  // no profile
      .Put(0, 4)
      .Put(0, 4);
  // The memory is emptied, then sized once for the whole file before any write.
  memory.Reset();
  bool written = memory.Reserve(static_cast<std::size_t>(fileBytes)) && memory.Write(header.data(), header.size());
  // FreeImage's rows are the bottom row first too, B, G, R, A.
  for (std::uint64_t y = 0; y < height && written; ++y)
    written = memory.Write(FreeImage_GetScanLine(bitmap, static_cast<int>(y)), static_cast<std::size_t>(rowBytes));
  if (!written) failure = "not enough memory for the file";
  return written;
}

}  // namespace tarsel
