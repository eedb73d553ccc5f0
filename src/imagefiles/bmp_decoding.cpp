/*
 * Reads BMP files without the image library. ParseBmpInfo checks the header bytes and fills a
 * BmpInfo with size, coding, masks, palette and pixel offsets. ReadBmpHeader uses it to report
 * size and byte counts before decoding, and falls back to ParseBmpHeader for header sizes it does
 * not know. DecodeBmp parses again, reads the palette, allocates a FreeImage bitmap and fills it
 * either through DecodeRunLengths and RowConverter::IndexesToPixels, or row by row through
 * RowConverter::Convert. Rows the file lacks are left black and reported as damage, not failure.
 */
#include "imagefiles/bmp_decoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "imagefiles/bmp_fallback.h"
#include "platform/byte_order.h"

namespace tarsel {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Compression codes as stored in the info header; kJpeg and kPng are recognised only to be
// refused.
constexpr std::uint32_t kPlain = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6;

struct Bgr {
  std::uint8_t b = 0, g = 0, r = 0;
};

// One channel of a masked pixel, scaled to 8 bits (truncated, as 16-bit
// pixels have always been widened).
struct MaskedChannel {
  // The mask selects the channel's bits; shift moves them down to bit 0.
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t maximum = 0;  // of the shifted value

  // For example a mask of 0x7C00 (16-bit red) gives shift 10 and maximum 31. A zero mask leaves
  // both at 0.
  explicit MaskedChannel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    maximum = m >> shift;
  }
  std::uint8_t operator()(std::uint32_t pixel) const {
    // A missing channel, such as absent alpha, reads as 0.
    if (maximum == 0) return 0;
    // Scales to 0..255 by truncating division: with maximum 31, a value of 16 gives 16 × 255 / 31
    // = 131, and 31 gives 255. The 64-bit product keeps a full 32-bit mask from overflowing.
    return static_cast<std::uint8_t>(std::uint64_t{(pixel & mask) >> shift} * 255 / maximum);
  }
};

// A mask is contiguous when its bits form one run. 0xF0 shifts to 0xF, and 0xF & 0x10 is 0; 0x50
// shifts to 0x5, and 0x5 & 0x6 is 4, so it is refused. A zero mask counts as contiguous, so an
// absent alpha passes.
bool IsContiguous(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// What the reader makes of a picture: grey, B, G, R, or B, G, R, A bytes.
int OutputBytesPerPixel(const BmpInfo& info, bool greyPalette) {
  // Paletted pictures give 1 grey byte only for a grey-ramp palette, else B, G, R.
  if (info.paletteEntries > 0) return greyPalette ? 1 : 3;
  if (info.bitsPerPixel == 32 && info.coding == BmpInfo::Coding::kPlain) return 4;  // the fourth byte may be alpha
  // Masked pixels get a fourth byte only when an alpha mask exists.
  return info.masks[3] != 0 ? 4 : 3;
}

// Reads a file's bytes in order through a buffer, for run lengths.
class ByteStream {
 public:
  // Reads ahead up to 64 KiB at a time, from `start` onward.
  ByteStream(const platform::ReadOnlyFile& file, std::int64_t start) : file_(file), next_(start) {}
  // False at the file's end.
  bool Next(std::uint8_t& byte) {
    if (at_ == filled_) {
      // Refills only when the buffer is used up. A read failure ends the stream as the file's end
      // does.
      const std::int64_t left = file_.Size() - next_;
      if (left <= 0) return false;
      filled_ = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer_.size())));
      if (!file_.ReadAt(next_, buffer_.data(), filled_)) return false;
      next_ += static_cast<std::int64_t>(filled_);
      at_ = 0;
    }
    byte = buffer_[at_++];
    return true;
  }

 private:
  const platform::ReadOnlyFile& file_;
  std::int64_t next_;
  std::array<std::uint8_t, 64 * 1024> buffer_{};
  std::size_t at_ = 0, filled_ = 0;
};

// Palette indexes of a run-length picture, bottom row first as stored.
// Pixels the runs skip keep index 0. Returns false when the file ends
// before the picture's end marker.
bool DecodeRunLengths(const platform::ReadOnlyFile& file, const BmpInfo& info, std::vector<std::uint8_t>& indexes,
                      bool& anyPixel) {
  // 64-bit copies, so that y * width cannot overflow when indexing.
  const std::int64_t width = info.width, height = info.height;
  const bool fourBits = info.coding == BmpInfo::Coding::kRle4;
  ByteStream stream(file, info.pixelOffset);
  std::int64_t x = 0, y = 0;
  // Pixels outside the picture are dropped, but x still advances so later ones stay in place.
  auto put = [&](std::uint8_t index) {
    if (x < width && y < height) {
      indexes[static_cast<std::size_t>(y * width + x)] = index;
      anyPixel = true;
    }
    ++x;
  };
  std::uint8_t count = 0, value = 0;
  while (y < height) {
    if (!stream.Next(count) || !stream.Next(value)) return false;
    if (count > 0) {  // a run of one index (two alternating ones in four bits)
      // In four bits, even positions take the high nibble and odd ones the low: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1. Whatever a run holds past the row's end is discarded.
      for (int i = 0; i < count && x < width; ++i) put(fourBits ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of the row
      x = 0;
      ++y;
    } else if (value == 1) {  // end of the picture
      return true;
    } else if (value == 2) {  // move right and up
      std::uint8_t dx = 0, dy = 0;
      if (!stream.Next(dx) || !stream.Next(dy)) return false;
      // A move may leave the picture; later puts there are ignored, and y reaching height ends the
      // loop.
      x += dx;
      y += dy;
    } else {  // `value` indexes as they are, padded to an even number of bytes
      // In four bits, 5 indexes take 3 bytes, and the last byte's low nibble is skipped because 2
      // × 2 + 1 is not below 5. Those 3 bytes are odd, so one padding byte follows.
      const int bytes = fourBits ? (value + 1) / 2 : value;
      std::uint8_t byte = 0;
      for (int i = 0; i < bytes; ++i) {
        if (!stream.Next(byte)) return false;
        if (fourBits) {
          put(byte >> 4);
          if (2 * i + 1 < value) put(byte & 0x0F);
        } else {
          put(byte);
        }
      }
      if (bytes & 1) {
        if (!stream.Next(byte)) return false;
      }
    }
  }
  // Filling every row without an end marker still counts as complete.
  return true;
}

// The palette's colours; indexes beyond the palette are black.
std::array<Bgr, 256> ReadPalette(const platform::ReadOnlyFile& file, const BmpInfo& info, bool& greyRamp) {
  // All zero, so indexes beyond the file's entries are black.
  std::array<Bgr, 256> palette{};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.paletteEntries) * info.paletteEntryBytes);
  greyRamp = false;
  // A palette that cannot be read leaves every colour black and greyRamp false.
  if (!file.ReadAt(info.paletteOffset, bytes.data(), bytes.size())) return palette;
  for (int i = 0; i < info.paletteEntries; ++i) {
    const std::uint8_t* entry = bytes.data() + static_cast<std::size_t>(i) * info.paletteEntryBytes;
    // Entries are stored B, G, R; a fourth byte, when present, is ignored.
    palette[i] = {entry[0], entry[1], entry[2]};
  }
  // An 8-bit picture whose palette is the plain grey ramp is a grey picture.
  greyRamp = info.bitsPerPixel == 8 && info.paletteEntries == 256;
  // The ramp holds only when each of the 256 entries equals its own index in all three channels.
  for (int i = 0; greyRamp && i < 256; ++i) greyRamp = palette[i].b == i && palette[i].g == i && palette[i].r == i;
  return palette;
}

// One stored row into bitmap pixels of `outBytes` bytes each.
class RowConverter {
 public:
  RowConverter(const BmpInfo& info, const std::array<Bgr, 256>& palette, int outBytes)
      : info_(info), palette_(palette), outBytes_(outBytes),
        red_(info.masks[0]), green_(info.masks[1]), blue_(info.masks[2]), alpha_(info.masks[3]) {}

  void IndexesToPixels(const std::uint8_t* indexes, std::uint8_t* out) const {
    // Converts one row of run-length indexes, one byte per pixel.
    for (std::int64_t x = 0; x < info_.width; ++x) PutIndex(indexes[x], out + x * outBytes_);
  }

  void Convert(const std::uint8_t* in, std::uint8_t* out) {
    const std::int64_t width = info_.width;
    switch (info_.bitsPerPixel) {
      case 1:
      case 4:
      case 8: {
        const int bits = info_.bitsPerPixel;
        const int perByte = 8 / bits;
        const std::uint8_t mask = static_cast<std::uint8_t>((1 << bits) - 1);
        for (std::int64_t x = 0; x < width; ++x) {
          // The leftmost pixel sits in the high bits. In four bits, x = 0 shifts by 4 and x = 1 by
          // 0; in one bit, x = 0 shifts by 7.
          const int shift = 8 - bits * (1 + static_cast<int>(x % perByte));
          PutIndex(static_cast<std::uint8_t>((in[x / perByte] >> shift) & mask), out + x * outBytes_);
        }
        break;
      }
      case 16:
        for (std::int64_t x = 0; x < width; ++x) PutMasked(ReadLittleEndian16(in + 2 * x), out + x * outBytes_);
        break;
      // Stored 24-bit rows are already B, G, R, as the bitmap's are.
      case 24: std::memcpy(out, in, static_cast<std::size_t>(width) * 3); break;
      case 32:
        if (info_.coding == BmpInfo::Coding::kPlain) {
          std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
          // The scan stops at the first nonzero fourth byte, and the result carries across rows.
          for (std::int64_t x = 0; x < width && !anyAlpha_; ++x) anyAlpha_ = in[4 * x + 3] != 0;
        } else {
          for (std::int64_t x = 0; x < width; ++x) PutMasked(ReadLittleEndian32(in + 4 * x), out + x * outBytes_);
        }
        break;
    }
  }

  // A plain 32-bit picture keeps its fourth bytes as alpha only when some are
  // set: most writers leave them all 0, which would make the photo invisible.
  bool FourthBytesAreAlpha() const { return anyAlpha_; }

 private:
  void PutIndex(std::uint8_t index, std::uint8_t* out) const {
    const Bgr& c = palette_[index];
    if (outBytes_ == 1) {
      // For the grey ramp, b, g and r are equal, so green alone serves.
      out[0] = c.g;
    } else {
      out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
  }
  void PutMasked(std::uint32_t pixel, std::uint8_t* out) const {
    out[0] = blue_(pixel), out[1] = green_(pixel), out[2] = red_(pixel);
    // Alpha is written only with 4-byte output, which for masked pixels means a nonzero alpha
    // mask.
    if (outBytes_ == 4) out[3] = alpha_(pixel);
  }

  const BmpInfo& info_;
  const std::array<Bgr, 256>& palette_;
  int outBytes_;
  MaskedChannel red_, green_, blue_, alpha_;
  bool anyAlpha_ = false;
};

std::string Plural(std::int64_t n, const char* what) {
  // For example, 1 gives "1 row" and 3 gives "3 rows".
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

std::optional<BmpInfo> ParseBmpInfo(std::span<const std::uint8_t> head, std::int64_t fileSize, std::string& reason,
                                    bool& unknownLayout) {
  unknownLayout = false;
  auto refuse = [&reason](std::string text) -> std::optional<BmpInfo> {
    reason = std::move(text);
    return std::nullopt;
  };
  // 18 bytes are needed to reach the info header's size field.
  if (head.size() < 18 || head[0] != 'B' || head[1] != 'M') return refuse("its BMP header is cut short");
  BmpInfo info;
  const std::uint32_t headerSize = ReadLittleEndian32(&head[14]);
  // The 12-byte core header holds 16-bit sizes and no compression field, so it stays kPlain.
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
    unknownLayout = true;
    return refuse("its BMP header of " + std::to_string(headerSize) + " bytes is of no known kind");
  }
  // The head must hold the whole info header before any of its fields is read.
  if (head.size() < 14 + headerSize) return refuse("its BMP header is cut short");
  std::uint32_t compression = kPlain, coloursUsed = 0;
  if (core) {
    info.width = ReadLittleEndian16(&head[18]);
    info.height = ReadLittleEndian16(&head[20]);
    info.bitsPerPixel = ReadLittleEndian16(&head[24]);
    info.paletteEntryBytes = 3;
  } else {
    info.width = static_cast<std::int32_t>(ReadLittleEndian32(&head[18]));
    const auto height = static_cast<std::int32_t>(ReadLittleEndian32(&head[22]));
    // The one height whose magnitude has no int32 value is refused.
    if (height == INT32_MIN) return refuse("its height is not a number of rows");
    info.topDown = height < 0;
    // A negative height marks top-down rows; the height is kept positive.
    info.height = height < 0 ? -std::int64_t{height} : height;
    info.bitsPerPixel = ReadLittleEndian16(&head[28]);
    compression = ReadLittleEndian32(&head[30]);
    info.dotsPerMeterX = static_cast<std::int32_t>(ReadLittleEndian32(&head[38]));
    info.dotsPerMeterY = static_cast<std::int32_t>(ReadLittleEndian32(&head[42]));
    coloursUsed = ReadLittleEndian32(&head[46]);
  }
  if (info.width <= 0 || info.height <= 0)
    return refuse("its picture of " + std::to_string(info.width) + " × " + std::to_string(info.height) +
                  " pixels is empty");

  const int bits = info.bitsPerPixel;
  switch (compression) {
    case kPlain:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse("its pixels of " + std::to_string(bits) + " bits are of no known kind");
      // Plain 16-bit pixels are 5-5-5, and plain 32-bit ones are B, G, R and a fourth byte;
      // neither gets an alpha mask here.
      if (bits == 16) std::copy_n(std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}.begin(), 4, info.masks);
      if (bits == 32) std::copy_n(std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0}.begin(), 4, info.masks);
      break;
    case kRle8:
    case kRle4:
      // RLE8 needs 8-bit pixels and RLE4 needs 4-bit ones; top-down run lengths are refused.
      if (bits != (compression == kRle8 ? 8 : 4) || info.topDown)
        return refuse("its run lengths do not fit its " + std::to_string(bits) + "-bit pixels");
      info.coding = compression == kRle8 ? BmpInfo::Coding::kRle8 : BmpInfo::Coding::kRle4;
      break;
    case kBitFields:
    case kAlphaBitFields: {
      if (bits != 16 && bits != 32) return refuse("its bit masks do not fit its " + std::to_string(bits) + "-bit pixels");
      info.coding = BmpInfo::Coding::kMasks;
      // After a plain info header the masks follow it; later headers hold them.
      const int maskCount = headerSize == 40 ? (compression == kAlphaBitFields ? 4 : 3) : (headerSize >= 56 ? 4 : 3);
      // The masks start at byte 54, which is 14 + 40.
      if (head.size() < 54u + 4u * maskCount) return refuse("its BMP header is cut short");
      for (int i = 0; i < maskCount; ++i) info.masks[i] = ReadLittleEndian32(&head[54 + 4 * i]);
      // All four are checked, the zero ones included.
      for (std::uint32_t mask : info.masks) {
        if (!IsContiguous(mask)) return refuse("its bit masks are not runs of bits");
      }
      break;
    }
    case kJpeg:
    case kPng: return refuse("it holds a compressed picture inside, which is no BMP photo");
    default: return refuse("its compression " + std::to_string(compression) + " is of no known kind");
  }

  std::int64_t paletteBytes = 0;
  info.paletteOffset = 14 + std::int64_t{headerSize};
  // Masks after a 40-byte header sit where the palette would start, so the palette offset moves
  // past their 12 or 16 bytes.
  if (headerSize == 40 && info.coding == BmpInfo::Coding::kMasks)
    info.paletteOffset += compression == kAlphaBitFields ? 16 : 12;
  if (bits <= 8) {
    const std::int64_t most = std::int64_t{1} << bits;
    // Colours-used counts only when it is below 2^bits: for 8 bits, 0 gives 256 entries and 16
    // gives 16.
    info.paletteEntries = static_cast<int>(coloursUsed > 0 && coloursUsed < most ? coloursUsed : most);
    const std::uint32_t given = ReadLittleEndian32(&head[10]);
    // A palette cut short by the pixels that follow it has the entries before them.
    if (given > info.paletteOffset && given < info.paletteOffset + info.paletteEntries * info.paletteEntryBytes)
      info.paletteEntries = static_cast<int>((given - info.paletteOffset) / info.paletteEntryBytes);
    paletteBytes = std::int64_t{info.paletteEntries} * info.paletteEntryBytes;
    if (info.paletteEntries == 0 || info.paletteOffset + paletteBytes > fileSize)
      return refuse("its colour table lies beyond the end of the file");
  }
  info.pixelOffset = ReadLittleEndian32(&head[10]);
  // A pixel offset of 0 places the pixels right after the palette.
  if (info.pixelOffset == 0) info.pixelOffset = info.paletteOffset + paletteBytes;
  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12 bytes.
  info.rowBytes = (info.width * bits + 31) / 32 * 4;
  const bool runLengths = info.coding == BmpInfo::Coding::kRle8 || info.coding == BmpInfo::Coding::kRle4;
  // At least one full row is required, or one byte for run lengths.
  info.pixelsInFile = fileSize - info.pixelOffset >= (runLengths ? 1 : info.rowBytes);
  return info;
}

std::optional<PhotoHeader> ReadBmpHeader(platform::ReadOnlyFile& file, std::string& reason) {
  std::uint8_t head[kBmpHeadBytes] = {};
  // A file shorter than the head leaves the remaining bytes zero, and size says how many are real.
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kBmpHeadBytes));
  if (!file.ReadAt(0, head, size)) {
    reason = "it cannot be read";
    return std::nullopt;
  }
  bool unknownLayout = false;
  const auto info = ParseBmpInfo(std::span(head, size), file.Size(), reason, unknownLayout);
  PhotoHeader header;
  if (!info) {
    // What the plain reader of uncompressed files takes, whatever its header's kind.
    if (!unknownLayout || size < kBmpHeaderBytes) return std::nullopt;
    const auto plain = ParseBmpHeader(std::span<const std::uint8_t, kBmpHeaderBytes>(head, kBmpHeaderBytes));
    if (!plain) return std::nullopt;
    header.width = plain->width;
    header.height = plain->height;
    header.bitmapBytesPerPixel = 0;  // read straight into the float image
    header.decoderBytesPerPixel = plain->bytesPerPixel;
    return header;
  }
  header.width = info->width;
  header.height = info->height;
  // The grey palette is not known yet, so a paletted picture is reported as 3 bytes per pixel.
  header.bitmapBytesPerPixel = OutputBytesPerPixel(*info, false);
  const bool runLengths = info->coding == BmpInfo::Coding::kRle8 || info->coding == BmpInfo::Coding::kRle4;
  // Run lengths decode through a buffer of one index byte per pixel besides the bitmap.
  header.decoderBytesPerPixel = runLengths ? 1 : 0;
  header.hasAlpha = header.bitmapBytesPerPixel == 4;
  if (!info->pixelsInFile) header.noPictureData = "it holds no picture data";
  return header;
}

DecodedPhoto DecodeBmp(platform::ReadOnlyFile& file) {
  DecodedPhoto photo;
  std::uint8_t head[kBmpHeadBytes] = {};
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kBmpHeadBytes));
  if (!file.ReadAt(0, head, size)) {
    photo.failure = "it cannot be read";
    return photo;
  }
  const auto info = ParseBmpInfo(std::span(head, size), file.Size(), photo.failure, photo.unknownBmpLayout);
  if (!info) return photo;
  if (!info->pixelsInFile) {
    photo.failure = "it holds no picture data";
    return photo;
  }

  bool greyPalette = false;
  // The palette is read only for paletted pictures; ReadPalette sets greyPalette.
  const std::array<Bgr, 256> palette = info->paletteEntries > 0 ? ReadPalette(file, *info, greyPalette) : std::array<Bgr, 256>{};
  // Unlike in ReadBmpHeader, a grey ramp here gives a 1-byte bitmap.
  const int outBytes = OutputBytesPerPixel(*info, greyPalette);
  photo.bitmap = AllocateBitmap(FIT_BITMAP, info->width, info->height, outBytes);
  if (photo.bitmap == nullptr) {
    photo.failure = "not enough memory for its picture";
    return photo;
  }
  FIBITMAP* bitmap = photo.bitmap.get();
  const std::int64_t width = info->width, height = info->height;
  const std::size_t outRowBytes = static_cast<std::size_t>(width) * outBytes;
  RowConverter converter(*info, palette, outBytes);
  // FreeImage's rows are bottom first, as a BMP normally stores them.
  auto bitmapRow = [&](std::int64_t storedRow) {
    // For top-down files, stored row 0 goes to the bitmap's row height − 1.
    return FreeImage_GetScanLine(bitmap, static_cast<int>(info->topDown ? height - 1 - storedRow : storedRow));
  };

  if (info->coding == BmpInfo::Coding::kRle8 || info->coding == BmpInfo::Coding::kRle4) {
    // The indexes start at 0, so pixels the runs skip take palette entry 0.
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width * height), 0);
    bool anyPixel = false;
    const bool complete = DecodeRunLengths(file, *info, indexes, anyPixel);
    // With neither a single pixel nor an end marker the photo fails; a partly decoded picture is
    // kept and marked as damaged.
    if (!anyPixel && !complete) {
      photo.bitmap.reset();
      photo.failure = "it holds no picture data";
      return photo;
    }
    if (!complete) photo.damage = "the file ends before its picture does";
    for (std::int64_t r = 0; r < height; ++r) converter.IndexesToPixels(indexes.data() + r * width, bitmapRow(r));
  } else {
    // Only rows wholly in the file are read: with rowBytes 12 and 30 bytes after the offset, 2
    // rows.
    const std::int64_t storedRows = std::min(height, (file.Size() - info->pixelOffset) / info->rowBytes);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(info->rowBytes));
    std::int64_t r = 0;
    for (; r < storedRows; ++r) {
      // A failed read stops the loop; that row and the ones after it are blanked below.
      if (!file.ReadAt(info->pixelOffset + r * info->rowBytes, row.data(), row.size())) break;
      converter.Convert(row.data(), bitmapRow(r));
    }
    for (std::int64_t missing = r; missing < height; ++missing) std::memset(bitmapRow(missing), 0, outRowBytes);
    if (r < height)
      photo.damage = "the file ends after " + Plural(r, "row") + " of its " + std::to_string(height);
    // When every fourth byte was zero, the pixels are made opaque instead.
    if (info->bitsPerPixel == 32 && info->coding == BmpInfo::Coding::kPlain && !converter.FourthBytesAreAlpha()) {
      for (std::int64_t y = 0; y < height; ++y) {
        std::uint8_t* pixels = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        for (std::int64_t x = 0; x < width; ++x) pixels[4 * x + 3] = 0xFF;
      }
    }
  }
  // The resolution is kept only when both values are positive.
  if (info->dotsPerMeterX > 0 && info->dotsPerMeterY > 0) {
    FreeImage_SetDotsPerMeterX(bitmap, static_cast<unsigned>(info->dotsPerMeterX));
    FreeImage_SetDotsPerMeterY(bitmap, static_cast<unsigned>(info->dotsPerMeterY));
  }
  return photo;
}

}  // namespace tarsel
