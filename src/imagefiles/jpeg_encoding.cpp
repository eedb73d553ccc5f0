// libjpeg reports a fatal fault by calling its error handler, which must not
// return: the handler longjmps back to the setjmp in CompressStrip, which
// therefore holds no object with a destructor across libjpeg calls.
#include "imagefiles/jpeg_encoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "imagefiles/jpeg_markers.h"
#include "imagefiles/save_format.h"
#include "pixels/parallel_rows.h"

namespace tarsel {
namespace {

constexpr int kUnsupportedFlags = JPEG_PROGRESSIVE | JPEG_OPTIMIZE | JPEG_BASELINE;
// A block's side; an MCU covers the luma's sampling factors in blocks.
constexpr int kBlockSide = 8;
// Strips per thread: enough that a thread slowed by another program holds
// up little of the whole.
constexpr int kStripsPerThread = 4;
constexpr long kMaxRestartInterval = 65535;
// The image library's limits of the markers it writes.
constexpr std::size_t kMaxIccBytesInMarker = 65519;
constexpr std::size_t kMaxThumbnailBytes = 65527;

// The quality that the image library's writer takes from its flags.
int QualityOf(int flags) {
  if ((flags & JPEG_QUALITYBAD) == JPEG_QUALITYBAD) return 10;
  if ((flags & JPEG_QUALITYAVERAGE) == JPEG_QUALITYAVERAGE) return 25;
  if ((flags & JPEG_QUALITYNORMAL) == JPEG_QUALITYNORMAL) return 50;
  if ((flags & JPEG_QUALITYGOOD) == JPEG_QUALITYGOOD) return 75;
  if ((flags & JPEG_QUALITYSUPERB) == JPEG_QUALITYSUPERB) return 100;
  return (flags & 0x7F) == 0 ? 75 : flags & 0x7F;
}

struct Strip {
  int firstRow = 0;  // top-down
  int rows = 0;
  unsigned char* bytes = nullptr;  // the strip as a JPEG file of its own (libjpeg's memory)
  unsigned long size = 0;
  std::string failure;
};

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnFatalError(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// Compresses the strip's rows of `bitmap` (B, G, R bytes, bottom row first)
// as a file of its own, its luma sampled `luma` against chroma's 1 × 1, one
// restart interval long when `restartInterval` is not 0.
void CompressStrip(FIBITMAP* bitmap, int quality, LumaFactors luma, unsigned restartInterval, Strip& strip) {
  jpeg_compress_struct info{};
  ErrorManager error{};
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = OnFatalError;
  error.base.emit_message = IgnoreMessage;
  if (setjmp(error.jump)) {
    strip.failure = error.message;
    jpeg_destroy_compress(&info);
    return;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &strip.bytes, &strip.size);
  info.image_width = FreeImage_GetWidth(bitmap);
  info.image_height = static_cast<JDIMENSION>(strip.rows);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.comp_info[0].h_samp_factor = luma.h;
  info.comp_info[0].v_samp_factor = luma.v;
  for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.write_JFIF_header = FALSE;  // the whole file's header is written once, by EncodeJpegInStrips
  info.write_Adobe_marker = FALSE;
  info.restart_interval = restartInterval;
  jpeg_start_compress(&info, TRUE);
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = FreeImage_GetScanLine(bitmap, height - 1 - (strip.firstRow + static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
}

// Where a strip's file has its frame and scan headers (from the first table
// to the end of the scan header) and its coded data (to the end marker).
struct StripParts {
  std::size_t headersBegin = 0, dataBegin = 0, dataEnd = 0;
  std::size_t frameHeader = 0;  // the SOF marker
};

bool FindParts(const unsigned char* bytes, std::size_t size, StripParts& parts) {
  if (size < 4 || bytes[size - 2] != 0xFF || bytes[size - 1] != 0xD9) return false;
  const std::size_t scan = FirstScanOffset(bytes, size, [&parts](unsigned marker, std::size_t at) {
    if (marker == 0xC0) parts.frameHeader = at;
  });
  if (scan == 0) return false;
  parts.headersBegin = 2;
  parts.dataBegin = scan + 2 + ((std::size_t{bytes[scan + 2]} << 8) | bytes[scan + 3]);
  parts.dataEnd = size - 2;
  return parts.frameHeader != 0 && parts.dataBegin <= parts.dataEnd;
}

void PutMarker(std::vector<unsigned char>& out, unsigned marker, const unsigned char* data, std::size_t size) {
  const std::size_t length = size + 2;
  out.insert(out.end(), {0xFF, static_cast<unsigned char>(marker), static_cast<unsigned char>(length >> 8),
                         static_cast<unsigned char>(length & 0xFF)});
  out.insert(out.end(), data, data + size);
}

// SOI and the markers that the image library's writer puts before the
// tables: JFIF (version 1.02 when a thumbnail follows), the thumbnail as a
// JFXX extension, the ICC profile in APP2 markers.
std::vector<unsigned char> FileHeader(FIBITMAP* bitmap) {
  std::vector<unsigned char> out = {0xFF, 0xD8};
  FIBITMAP* thumbnail = FreeImage_GetThumbnail(bitmap);
  std::vector<unsigned char> thumbnailFile;
  if (thumbnail != nullptr && FreeImage_GetImageType(thumbnail) == FIT_BITMAP &&
      (FreeImage_GetBPP(thumbnail) == 8 || FreeImage_GetBPP(thumbnail) == 24)) {
    EncodedFileMemory encoded;
    if (encoded.Save(thumbnail, FIF_JPEG, JPEG_BASELINE) && encoded.Bytes().size() <= kMaxThumbnailBytes)
      thumbnailFile.assign(encoded.Bytes().begin(), encoded.Bytes().end());
  }
  const auto density = [](unsigned dotsPerMeter) { return static_cast<std::uint16_t>(0.5 + 0.0254 * dotsPerMeter); };
  const std::uint16_t x = density(FreeImage_GetDotsPerMeterX(bitmap)), y = density(FreeImage_GetDotsPerMeterY(bitmap));
  const unsigned char jfif[] = {'J', 'F', 'I', 'F', 0, 1, static_cast<unsigned char>(thumbnail != nullptr ? 2 : 1), 1,
                                static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x & 0xFF),
                                static_cast<unsigned char>(y >> 8), static_cast<unsigned char>(y & 0xFF), 0, 0};
  PutMarker(out, 0xE0, jfif, sizeof jfif);
  if (!thumbnailFile.empty()) {
    thumbnailFile.insert(thumbnailFile.begin(), {'J', 'F', 'X', 'X', 0, 0x10});
    PutMarker(out, 0xE0, thumbnailFile.data(), thumbnailFile.size());
  }
  const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
  if (profile != nullptr && profile->size != 0 && profile->data != nullptr) {
    const auto* data = static_cast<const unsigned char*>(profile->data);
    const std::size_t size = profile->size;
    for (std::size_t at = 0; at < size; at += kMaxIccBytesInMarker) {
      const std::size_t length = std::min(size - at, kMaxIccBytesInMarker);
      std::vector<unsigned char> chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0,
                                          static_cast<unsigned char>(at / kMaxIccBytesInMarker + 1),
                                          // the image library's count, one more for an exact multiple
                                          static_cast<unsigned char>(size / kMaxIccBytesInMarker + 1)};
      chunk.insert(chunk.end(), data + at, data + at + length);
      PutMarker(out, 0xE2, chunk.data(), chunk.size());
    }
  }
  return out;
}

}  // namespace

bool EncodesInStrips(FIBITMAP* bitmap, int flags) {
  return bitmap != nullptr && FreeImage_HasPixels(bitmap) && FreeImage_GetImageType(bitmap) == FIT_BITMAP &&
         FreeImage_GetBPP(bitmap) == 24 && (flags & kUnsupportedFlags) == 0 && FreeImage_GetWidth(bitmap) > 0 &&
         FreeImage_GetWidth(bitmap) <= JPEG_MAX_DIMENSION && FreeImage_GetHeight(bitmap) > 0 &&
         FreeImage_GetHeight(bitmap) <= JPEG_MAX_DIMENSION;
}

bool EncodeJpegInStrips(FIBITMAP* bitmap, int flags, int threads, EncodedFileMemory& memory, std::string& failure) {
  if (!EncodesInStrips(bitmap, flags)) {
    failure = "not a picture the strip encoder writes";
    return false;
  }
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  const LumaFactors luma = LumaFactorsOf(ChromaSamplingOfFlags(flags));
  const int mcuWidth = kBlockSide * luma.h, mcuHeight = kBlockSide * luma.v;
  const long mcusPerRow = (width + mcuWidth - 1) / mcuWidth;
  const int mcuRows = (height + mcuHeight - 1) / mcuHeight;
  int mcuRowsPerStrip = std::max(1, (mcuRows + kStripsPerThread * threads - 1) / (kStripsPerThread * std::max(threads, 1)));
  mcuRowsPerStrip = static_cast<int>(std::min<long>(mcuRowsPerStrip, std::max<long>(kMaxRestartInterval / mcusPerRow, 1)));
  std::vector<Strip> strips;
  for (int row = 0; row < height; row += mcuRowsPerStrip * mcuHeight)
    strips.push_back(Strip{row, std::min(mcuRowsPerStrip * mcuHeight, height - row), nullptr, 0, {}});
  const unsigned restartInterval = strips.size() > 1 ? static_cast<unsigned>(mcusPerRow * mcuRowsPerStrip) : 0;

  const int quality = QualityOf(flags);
  RunRowChunks(static_cast<std::int64_t>(strips.size()), threads, 1, [&](std::int64_t first, std::int64_t end) {
    for (std::int64_t s = first; s < end; ++s) CompressStrip(bitmap, quality, luma, restartInterval, strips[s]);
  });

  bool whole = true;
  std::vector<StripParts> parts(strips.size());
  for (std::size_t s = 0; s < strips.size() && whole; ++s) {
    if (!strips[s].failure.empty()) {
      failure = strips[s].failure;
      whole = false;
    } else if (!FindParts(strips[s].bytes, strips[s].size, parts[s])) {
      failure = "a strip came out without its scan";
      whole = false;
    }
  }
  if (whole) {
    // The first strip's tables and headers serve the whole file, with its height.
    unsigned char* first = strips[0].bytes;
    first[parts[0].frameHeader + 5] = static_cast<unsigned char>(height >> 8);
    first[parts[0].frameHeader + 6] = static_cast<unsigned char>(height & 0xFF);
    const std::vector<unsigned char> header = FileHeader(bitmap);
    std::size_t total = header.size() + parts[0].dataBegin + 2;
    for (std::size_t s = 0; s < strips.size(); ++s) total += parts[s].dataEnd - parts[s].dataBegin + 2;
    memory.Reset();
    whole = memory.Reserve(total) && memory.Write(header.data(), header.size()) &&
            memory.Write(first + parts[0].headersBegin, parts[0].dataBegin - parts[0].headersBegin);
    for (std::size_t s = 0; s < strips.size() && whole; ++s) {
      const unsigned char restart[] = {0xFF, static_cast<unsigned char>(0xD0 + (s - 1) % 8)};
      whole = (s == 0 || memory.Write(restart, sizeof restart)) &&
              memory.Write(strips[s].bytes + parts[s].dataBegin, parts[s].dataEnd - parts[s].dataBegin);
    }
    const unsigned char end[] = {0xFF, 0xD9};
    whole = whole && memory.Write(end, sizeof end);
    if (!whole) failure = "not enough memory for the file";
  }
  for (Strip& strip : strips) std::free(strip.bytes);
  return whole;
}

}  // namespace tarsel
