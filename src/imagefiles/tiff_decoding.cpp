/*
 * Reads TIFF photos with libtiff over a platform::ReadOnlyFile, with libtiff's reads, seeks and
 * size routed to that file and its errors kept in TiffReading. ReadLayout checks the tags and
 * picks a route: samples unpacked here by TiffPicture and SampleConverter into a FreeImage bitmap
 * of a chosen type, or libtiff's own RGBA conversion in ReadThroughRgba. It also records which
 * strips or tiles lie inside the file, so those outside are skipped and stay black. ReadTiffHeader
 * stops after these checks; DecodeTiff goes on to the profile, the CMYK conversion, the pixels and
 * the resolution.
 */
#include "imagefiles/tiff_decoding.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "imagefiles/cmyk_conversion.h"

namespace tarsel {
namespace {

// What libtiff may allocate at once (a compressed strip's raw data), and what
// a decoded block (a tile, or a strip of every plane) may take here.
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{1} << 30;
// Compared with a block's size times its planes. Example: a 64 MiB tile in 4 separate planes takes
// 256 MiB and is still allowed.
constexpr std::int64_t kMaxBlockBytes = std::int64_t{256} << 20;

// Its address is libtiff's client handle and the error handlers' user data, so it cannot be
// copied. It closes the TIFF it opened and borrows `file`, which must outlive it.
struct TiffReading {
  explicit TiffReading(platform::ReadOnlyFile& f) : file(f) {}
  ~TiffReading() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
  TiffReading(const TiffReading&) = delete;
  TiffReading& operator=(const TiffReading&) = delete;

  platform::ReadOnlyFile& file;
  TIFF* tiff = nullptr;
  // DecodeTiff clears it before the pixels are read, so what it then holds becomes the photo's
  // failure or damage.
  std::string error;  // libtiff's first error
  // Its last: what made the opening fail (before it, libtiff reports what
  // it passed over, such as a tag of a value it ignores).
  std::string lastError;
};

TiffReading& ReadingOf(thandle_t handle) { return *static_cast<TiffReading*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  // A size of zero or less reads nothing; otherwise the count the file reports having read.
  return size <= 0 ? 0 : static_cast<tmsize_t>(ReadingOf(handle).file.Read(buffer, static_cast<std::size_t>(size)));
}
// Writing always fails: the TIFF is opened for reading only.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  platform::ReadOnlyFile& file = ReadingOf(handle).file;
  // libtiff expects the new position, or all bits set on failure.
  return file.Seek(static_cast<std::int64_t>(offset), whence) ? static_cast<toff_t>(file.Tell()) : static_cast<toff_t>(-1);
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(ReadingOf(handle).file.Size()); }
// Zero means no mapping, so every byte comes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The name libtiff gives the file in its messages, which are about the photo.
constexpr const char* kClientName = "photo";

// Formats into 512 bytes, cutting longer messages, and drops a leading "photo: " when present. The
// first message is kept in `error`, and each one overwrites `lastError`.
int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  TiffReading& reading = *static_cast<TiffReading*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string_view message(text);
  const std::string prefix = std::string(kClientName) + ": ";
  if (message.starts_with(prefix)) message.remove_prefix(prefix.size());
  if (reading.error.empty()) reading.error = message;
  reading.lastError = message;
  return 1;
}
// Warnings are about tags libtiff mends or ignores; the picture is not affected.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool Open(TiffReading& reading) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return false;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &reading);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &reading);
  // Rewinds first: the file may already have been read from before libtiff takes it.
  reading.file.Seek(0, SEEK_SET);
  // "r" opens for reading; "m" keeps libtiff from mapping the file into memory.
  reading.tiff = TIFFClientOpenExt(kClientName, "rm", &reading, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                   MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return reading.tiff != nullptr;
}

enum class Route {
  kSamples,  // grey, RGB, palette and CMYK samples read here
  kRgba,     // libtiff's conversion to 8-bit RGBA
};

// Filled by ReadLayout. The defaults stand for tags the file does not have.
struct Layout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  int colourSamples = 1;  // 1 grey or palette, 3 RGB, 4 CMYK
  bool alpha = false;
  bool associatedAlpha = false;  // the colour samples are multiplied by alpha
  bool tiled = false;
  std::uint32_t tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
  Route route = Route::kSamples;
  // The bitmap made.
  FREE_IMAGE_TYPE type = FIT_BITMAP;
  int outChannels = 3;
  int outBytes = 3;
  // Samples of 1, 2 or 4 bits are unpacked to one byte each, so they count as 1.
  int sampleBytes = 1;  // per sample once unpacked: 1 up to 8 bits, 2, or 4 (float)
  // Palette colours, and whether they are 16-bit values (old files write 8).
  const std::uint16_t* paletteRed = nullptr;
  const std::uint16_t* paletteGreen = nullptr;
  const std::uint16_t* paletteBlue = nullptr;
  // Decided by ChooseSamplesRoute for palette pictures only.
  bool palette16 = true;
  // Indexed by libtiff's strip or tile number; TiffPicture leaves a block whose entry is false
  // black.
  std::vector<bool> blockInFile;  // per strip or tile
  bool anyBlockInFile = false;
};

// Sets the reason and returns false, so each check can return it directly.
bool Refuse(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

bool IsCmyk(TIFF* tiff, std::uint16_t photometric) {
  std::uint16_t inks = INKSET_CMYK;
  // An absent InkSet reads as CMYK, so separated samples with no InkSet tag count as CMYK.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
  return photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK;
}

// The sample kinds read by the samples route, and the bitmap each becomes.
bool ChooseSamplesRoute(TIFF* tiff, Layout& layout, std::string& reason) {
  const bool palette = layout.photometric == PHOTOMETRIC_PALETTE;
  const bool cmyk = layout.photometric == PHOTOMETRIC_SEPARATED;
  layout.colourSamples = cmyk ? 4 : layout.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  // ReadLayout already refuses zero samples, so only RGB or CMYK can have too few here.
  if (layout.samples < layout.colourSamples)
    return Refuse(reason, std::string("its ") + (cmyk ? "CMYK" : "RGB") + " pixels have " +
                              std::to_string(layout.samples) + " samples");
  const bool floats = layout.format == SAMPLEFORMAT_IEEEFP;
  if (cmyk && ((layout.bits != 8 && layout.bits != 16) || floats))
    return Refuse(reason, "its CMYK pixels of " + std::to_string(layout.bits) + "-bit " +
                              (floats ? "floating-point " : "") + "samples are of no known kind");
  // UnpackBits unpacks a single sample per pixel, so packed samples must come one to a pixel.
  if (layout.bits < 8 && layout.samples != 1)
    return Refuse(reason, "its " + std::to_string(layout.bits) + "-bit samples come " +
                              std::to_string(layout.samples) + " to a pixel");
  if (palette) {
    if (layout.samples != 1 || layout.bits > 8 || floats)
      return Refuse(reason, "its palette pictures of " + std::to_string(layout.samples) + " × " +
                                std::to_string(layout.bits) + "-bit samples are of no known kind");
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || red == nullptr)
      return Refuse(reason, "its palette is missing");
    layout.paletteRed = red, layout.paletteGreen = green, layout.paletteBlue = blue;
    // A palette has 2^bits entries: 256 for 8-bit samples, 16 for 4-bit ones.
    const int entries = 1 << layout.bits;
    layout.palette16 = false;
    // Any entry above 255 marks the palette as 16-bit, shifted down by 8 in ConvertBytes; with all
    // entries at 255 or below they are used as 8-bit values.
    for (int i = 0; i < entries; ++i) layout.palette16 = layout.palette16 || red[i] > 255 || green[i] > 255 || blue[i] > 255;
  }
  if (layout.samples > layout.colourSamples) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    // Only the first extra sample can be alpha, and palettes never take one; any further extra
    // samples are stepped over by the pixel stride.
    layout.alpha = !palette && TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count >= 1 &&
                   kinds != nullptr && (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA);
    // `kinds` is dereferenced only when `alpha` holds, which needed it to be non-null.
    layout.associatedAlpha = layout.alpha && kinds[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  // Examples: grey with no alpha gives 1, a palette or RGB gives 3, grey with alpha is widened to
  // 4 (G, G, G, A).
  layout.outChannels = palette || layout.colourSamples > 1 || layout.alpha ? (layout.alpha ? 4 : 3) : 1;
  layout.sampleBytes = floats ? 4 : layout.bits == 16 ? 2 : 1;
  if (cmyk) {
    // Turned into RGB, 16 bits a channel whatever the inks' depth, so that
    // the conversion loses nothing.
    layout.type = layout.alpha ? FIT_RGBA16 : FIT_RGB16;
    // 2 bytes per channel whatever the inks' depth: 8 for RGBA16, 6 for RGB16.
    layout.outBytes = layout.outChannels * 2;
  } else if (palette || layout.sampleBytes == 1) {
    layout.type = FIT_BITMAP;
    layout.outBytes = layout.outChannels;
  } else {
    // Indexed by outChannels, which is 1, 3 or 4, so the FIT_UNKNOWN entries are never picked.
    static constexpr FREE_IMAGE_TYPE kDeep[5] = {FIT_UNKNOWN, FIT_UINT16, FIT_UNKNOWN, FIT_RGB16, FIT_RGBA16};
    static constexpr FREE_IMAGE_TYPE kFloat[5] = {FIT_UNKNOWN, FIT_FLOAT, FIT_UNKNOWN, FIT_RGBF, FIT_RGBAF};
    layout.type = floats ? kFloat[layout.outChannels] : kDeep[layout.outChannels];
    layout.outBytes = layout.outChannels * layout.sampleBytes;
  }
  layout.route = Route::kSamples;
  return true;
}

bool ReadLayout(TiffReading& reading, Layout& layout, std::string& reason) {
  TIFF* tiff = reading.tiff;
  // A missing width or height stays 0 and is refused below.
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
    return Refuse(reason, "it does not say what its samples are");
  if (layout.width == 0 || layout.height == 0) return Refuse(reason, "its picture is empty");
  if (layout.samples == 0 || layout.samples > 8)
    return Refuse(reason, "its pixels have " + std::to_string(layout.samples) + " samples");
  // VOID samples are read as unsigned integers.
  if (layout.format == SAMPLEFORMAT_VOID) layout.format = SAMPLEFORMAT_UINT;
  const std::string bitsText = std::to_string(layout.bits) + "-bit";
  switch (layout.format) {
    case SAMPLEFORMAT_UINT:
      if (layout.bits != 1 && layout.bits != 2 && layout.bits != 4 && layout.bits != 8 && layout.bits != 16)
        return Refuse(reason, "unsupported pixel type (" + bitsText + " integer samples)");
      break;
    case SAMPLEFORMAT_IEEEFP:
      if (layout.bits != 32) return Refuse(reason, "unsupported pixel type (" + bitsText + " floating-point samples)");
      break;
    case SAMPLEFORMAT_INT: return Refuse(reason, "unsupported pixel type (signed " + bitsText + " samples)");
    default: return Refuse(reason, "unsupported pixel type (complex samples)");
  }
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const bool samplesKind = layout.photometric == PHOTOMETRIC_MINISBLACK ||
                           layout.photometric == PHOTOMETRIC_MINISWHITE || layout.photometric == PHOTOMETRIC_RGB ||
                           layout.photometric == PHOTOMETRIC_PALETTE || IsCmyk(tiff, layout.photometric);
  // Old-style JPEG compression always goes through libtiff's RGBA conversion, whatever its
  // photometric.
  if (samplesKind && compression != COMPRESSION_OJPEG) {
    if (!ChooseSamplesRoute(tiff, layout, reason)) return false;
  } else {
    char message[1024] = {};
    // TIFFRGBAImageOK puts its reason in `message`, which is kept when it says something.
    if (layout.format != SAMPLEFORMAT_UINT || !TIFFRGBAImageOK(tiff, message))
      return Refuse(reason, message[0] != '\0' ? message : "its colour kind is not read with floating-point samples");
    layout.route = Route::kRgba;
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    // The same alpha test as the samples route, except that any photometric may have it.
    layout.alpha = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count >= 1 && kinds != nullptr &&
                   (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA);
    layout.outChannels = layout.alpha ? 4 : 3;
    layout.outBytes = layout.outChannels;
    layout.type = FIT_BITMAP;
  }

  // Blocks: their decoded size, and where they lie.
  layout.tiled = TIFFIsTiled(tiff) != 0;
  // Separate planes keep one block per sample, so the size limit counts each of them.
  const int planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
  std::int64_t blockBytes = 0;
  if (layout.tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileHeight);
    blockBytes = static_cast<std::int64_t>(TIFFTileSize64(tiff));
    if (layout.tileWidth == 0 || layout.tileHeight == 0 || blockBytes <= 0 || blockBytes * planes > kMaxBlockBytes)
      return Refuse(reason, "its tiles of " + std::to_string(layout.tileWidth) + " × " +
                                std::to_string(layout.tileHeight) + " pixels are of no usable size");
  } else {
    layout.rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &layout.rowsPerStrip);
    // Clamped to 1 … height. Example: 0 rows becomes 1, and 10000 rows in a 3000-row picture
    // becomes 3000.
    layout.rowsPerStrip = std::clamp<std::uint32_t>(layout.rowsPerStrip, 1, layout.height);
    blockBytes = static_cast<std::int64_t>(TIFFStripSize64(tiff));
    // Strips of one plane are read by rows; the others whole.
    const bool wholeStrips = planes > 1 || layout.route == Route::kRgba;
    if (blockBytes <= 0 || TIFFScanlineSize64(tiff) == 0 || (wholeStrips && blockBytes * planes > kMaxBlockBytes))
      return Refuse(reason, "its strips of " + std::to_string(layout.rowsPerStrip) + " rows are of no usable size");
  }
  const std::uint32_t blocks = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  layout.blockInFile.assign(blocks, false);
  const std::int64_t fileSize = reading.file.Size();
  for (std::uint32_t i = 0; i < blocks; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, i);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, i);
    // A block is taken as in the file when it has bytes and its offset is nonzero and before the
    // file's end.
    layout.blockInFile[i] = bytes > 0 && offset > 0 && offset < static_cast<std::uint64_t>(fileSize);
    layout.anyBlockInFile = layout.anyBlockInFile || layout.blockInFile[i];
  }
  return true;
}

bool OpenAndCheck(TiffReading& reading, Layout& layout, std::string& reason) {
  // The last error is the one that made the opening fail.
  if (!Open(reading)) return Refuse(reason, reading.lastError.empty() ? "libtiff cannot read it" : reading.lastError);
  return ReadLayout(reading, layout, reason);
}

// Colour samples stored multiplied by their pixel's alpha (associated
// alpha) back to the colours they stand for, in place: `count` pixels of
// `samples` each, `colourSamples` colours then the alpha. A pixel of alpha 0
// has no colour to recover and stays as it is.
template <typename Sample>
void Unpremultiply(Sample* pixel, std::uint32_t count, int samples, int colourSamples) {
  constexpr bool kFloats = std::is_floating_point_v<Sample>;
  // 255 for 8-bit samples, 65535 for 16-bit ones, 1 for floats.
  constexpr std::uint64_t kMaximum = kFloats ? 1 : (std::uint64_t{1} << (8 * sizeof(Sample))) - 1;
  for (std::uint32_t x = 0; x < count; ++x, pixel += samples) {
    const Sample alpha = pixel[colourSamples];
    // Written as !(alpha > 0) so a float NaN alpha is skipped as well.
    if (!(alpha > 0)) continue;
    for (int c = 0; c < colourSamples; ++c) {
      if constexpr (kFloats) {
        pixel[c] = pixel[c] / alpha;
      } else {
        // Rounded division, capped: colour 64 at alpha 128 gives (64·255 + 64) / 128 = 128; colour
        // 200 at alpha 100 gives 510, capped to 255.
        const std::uint64_t value = (std::uint64_t{pixel[c]} * kMaximum + alpha / 2) / alpha;
        pixel[c] = static_cast<Sample>(std::min(value, kMaximum));
      }
    }
  }
}

// Rows of raw samples (one value per sample, interleaved) into bitmap pixels.
class SampleConverter {
 public:
  // `inks` turns CMYK samples into RGB; none for other kinds.
  SampleConverter(const Layout& layout, const CmykConversion* inks) : layout_(layout), inks_(inks) {
    // The table maps levels of up to 8 bits onto 0–255. Example, 4 bits: maximum 15, level 7 →
    // (1785 + 7) / 15 = 119, or 136 when min-is-white inverts it.
    const int maximum = (1 << std::min<int>(layout.bits, 8)) - 1;
    for (int v = 0; v < 256; ++v) {
      const int level = v <= maximum ? (v * 255 + maximum / 2) / maximum : 255;
      greyLevels_[v] = static_cast<std::uint8_t>(layout.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level);
    }
  }

  void Convert(const std::uint8_t* samples, std::uint32_t count, std::uint8_t* out) {
    // The colours are divided by alpha before any conversion, so the inks and grey levels see the
    // colours themselves.
    if (layout_.associatedAlpha) samples = Unpremultiplied(samples, count);
    // CMYK is tested before the sample size because its output is always 16 bits a channel.
    if (layout_.colourSamples == 4) {
      ConvertInks(samples, count, reinterpret_cast<std::uint16_t*>(out));
      return;
    }
    switch (layout_.sampleBytes) {
      case 1: ConvertBytes(samples, count, out); break;
      case 2: ConvertDeep(reinterpret_cast<const std::uint16_t*>(samples), count, reinterpret_cast<std::uint16_t*>(out));
        break;
      default: ConvertDeep(reinterpret_cast<const float*>(samples), count, reinterpret_cast<float*>(out)); break;
    }
  }

 private:
  // A copy of the samples with the colours divided by alpha again.
  const std::uint8_t* Unpremultiplied(const std::uint8_t* samples, std::uint32_t count) {
    const std::size_t bytes = std::size_t{count} * layout_.samples * layout_.sampleBytes;
    divided_.assign(samples, samples + bytes);
    const int step = layout_.samples, colours = layout_.colourSamples;
    switch (layout_.sampleBytes) {
      case 1: Unpremultiply(divided_.data(), count, step, colours); break;
      case 2: Unpremultiply(reinterpret_cast<std::uint16_t*>(divided_.data()), count, step, colours); break;
      default: Unpremultiply(reinterpret_cast<float*>(divided_.data()), count, step, colours); break;
    }
    return divided_.data();
  }

  // CMYK samples into 16-bit R, G, B and, with alpha, A.
  void ConvertInks(const std::uint8_t* samples, std::uint32_t count, std::uint16_t* out) {
    // Without alpha the conversion writes straight into the bitmap; with it, R, G, B go to `rgb_`
    // first and are interleaved with alpha.
    if (!layout_.alpha) {
      inks_->ToRgb16(samples, out, count);
      return;
    }
    rgb_.resize(std::size_t{count} * 3);
    inks_->ToRgb16(samples, rgb_.data(), count);
    const int step = layout_.samples;
    const auto* words = reinterpret_cast<const std::uint16_t*>(samples);
    for (std::uint32_t x = 0; x < count; ++x, out += 4) {
      out[0] = rgb_[3 * x], out[1] = rgb_[3 * x + 1], out[2] = rgb_[3 * x + 2];
      // The alpha is the fifth sample, after C, M, Y and K.
      const std::size_t alpha = std::size_t{x} * step + 4;
      // 8-bit alpha is widened by 257, so 255 becomes 65535.
      out[3] = layout_.sampleBytes == 1 ? static_cast<std::uint16_t>(samples[alpha] * 257) : words[alpha];
    }
  }

  // 8-bit samples into FreeImage's B, G, R (, A) order, palettes through their colour map.
  void ConvertBytes(const std::uint8_t* in, std::uint32_t count, std::uint8_t* out) const {
    const int step = layout_.samples, outBytes = layout_.outBytes;
    for (std::uint32_t x = 0; x < count; ++x, in += step, out += outBytes) {
      if (layout_.photometric == PHOTOMETRIC_PALETTE) {
        const int shift = layout_.palette16 ? 8 : 0;
        out[0] = static_cast<std::uint8_t>(layout_.paletteBlue[in[0]] >> shift);
        out[1] = static_cast<std::uint8_t>(layout_.paletteGreen[in[0]] >> shift);
        out[2] = static_cast<std::uint8_t>(layout_.paletteRed[in[0]] >> shift);
      } else if (layout_.colourSamples == 1) {
        const std::uint8_t grey = greyLevels_[in[0]];
        out[0] = grey;
        // Grey with alpha is widened to 4 bytes, the alpha coming from the second sample.
        if (outBytes == 4) out[1] = grey, out[2] = grey, out[3] = in[1];
      } else {
        // R, G, B samples are reversed into B, G, R.
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
        if (outBytes == 4) out[3] = in[3];
      }
    }
  }

  // 16-bit and float samples keep FreeImage's R, G, B, A order.
  template <typename Sample>
  void ConvertDeep(const Sample* in, std::uint32_t count, Sample* out) const {
    const int step = layout_.samples, channels = layout_.outChannels;
    const bool invert = layout_.photometric == PHOTOMETRIC_MINISWHITE;
    for (std::uint32_t x = 0; x < count; ++x, in += step, out += channels) {
      if (layout_.colourSamples == 1) {
        Sample grey = in[0];
        // Min-is-white grey is flipped against full scale: 65535 or 1.0.
        if (invert) grey = static_cast<Sample>(std::is_floating_point_v<Sample> ? 1 - grey : 65535 - grey);
        out[0] = grey;
        if (channels == 4) out[1] = grey, out[2] = grey, out[3] = in[1];
      } else {
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        if (channels == 4) out[3] = in[3];
      }
    }
  }

  const Layout& layout_;
  const CmykConversion* inks_;
  std::uint8_t greyLevels_[256];
  std::vector<std::uint8_t> divided_;  // one row of samples, unpremultiplied
  std::vector<std::uint16_t> rgb_;     // one row of inks turned into R, G, B
};

// Samples of 1, 2 or 4 bits, packed from the high bits, one byte each.
void UnpackBits(const std::uint8_t* packed, int bits, std::uint32_t count, std::uint8_t* out) {
  const int perByte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1 << bits) - 1);
  for (std::uint32_t x = 0; x < count; ++x) {
    const int shift = 8 - bits * (1 + static_cast<int>(x % perByte));
    out[x] = static_cast<std::uint8_t>((packed[x / perByte] >> shift) & mask);
  }
}

// Reads the samples route's pixels block by block into `bitmap`, which the caller has zeroed:
// strips of contiguous samples, strips of separate planes, or tiles. PutPixels makes each run of
// pixels interleaved and hands it to the converter.
class TiffPicture {
 public:
  TiffPicture(TiffReading& reading, const Layout& layout, FIBITMAP* bitmap, const CmykConversion* inks)
      : reading_(reading), layout_(layout), bitmap_(bitmap), converter_(layout, inks) {}

  // Fills the bitmap; blocks that cannot be read stay black. False when
  // nothing could be read.
  bool Read() {
    // Tiles are handled whether their samples are contiguous or in separate planes.
    if (layout_.tiled) {
      ReadTiles();
    } else if (layout_.planar == PLANARCONFIG_SEPARATE) {
      ReadSeparateStrips();
    } else {
      ReadContiguousStrips();
    }
    return anyRead_;
  }
  bool AnyMissing() const { return anyMissing_; }

 private:
  int Planes() const { return layout_.planar == PLANARCONFIG_SEPARATE ? layout_.samples : 1; }
  std::uint8_t* BitmapRow(std::uint32_t y) const {
    // FreeImage keeps the bottom row first, so file row y goes to scan line height − 1 − y.
    return FreeImage_GetScanLine(bitmap_, static_cast<int>(layout_.height - 1 - y));
  }
  // A block number beyond the table counts as absent.
  bool Present(std::uint32_t block) const { return block < layout_.blockInFile.size() && layout_.blockInFile[block]; }

  // `count` pixels of packed or planar rows (one row pointer per plane) into
  // interleaved samples, then into the bitmap at (x, y).
  void PutPixels(const std::uint8_t* const* planeRows, std::uint32_t count, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* samples = planeRows[0];
    // Samples below 8 bits come one to a pixel, so only the first plane row is used.
    if (layout_.bits < 8) {
      UnpackBits(planeRows[0], layout_.bits, count, unpacked_.data());
      samples = unpacked_.data();
    } else if (Planes() > 1) {
      // Separate planes are interleaved one sample at a time into `unpacked_`.
      const int sampleBytes = layout_.sampleBytes, stride = layout_.samples * sampleBytes;
      for (int s = 0; s < layout_.samples; ++s) {
        for (std::uint32_t i = 0; i < count; ++i)
          std::memcpy(unpacked_.data() + i * stride + s * sampleBytes, planeRows[s] + i * sampleBytes, sampleBytes);
      }
      samples = unpacked_.data();
    }
    converter_.Convert(samples, count, BitmapRow(y) + static_cast<std::size_t>(x) * layout_.outBytes);
    anyRead_ = true;
  }

  void PrepareRows(std::uint32_t pixels) {
    // Large enough for the widest run that PutPixels is given: a whole row, or a tile's width.
    unpacked_.resize(static_cast<std::size_t>(pixels) * layout_.samples * layout_.sampleBytes);
  }

  void ReadContiguousStrips() {
    TIFF* tiff = reading_.tiff;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    PrepareRows(layout_.width);
    const std::uint8_t* rows[1] = {row.data()};
    const std::uint32_t rowsPerStrip = layout_.rowsPerStrip;
    for (std::uint32_t y = 0; y < layout_.height;) {
      const std::uint32_t strip = y / rowsPerStrip;
      const auto next = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{strip + 1} * rowsPerStrip, layout_.height));
      bool stripRead = Present(strip);
      for (; stripRead && y < next; ++y) {
        // A failing row ends its strip: the rows after it stay black, and the loop goes on with
        // the next strip.
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
          stripRead = false;
          break;
        }
        PutPixels(rows, layout_.width, 0, y);
      }
      anyMissing_ = anyMissing_ || !stripRead;
      y = next;
    }
  }

  void ReadSeparateStrips() {
    TIFF* tiff = reading_.tiff;
    const auto stripBytes = static_cast<std::size_t>(TIFFStripSize64(tiff));
    const auto rowBytes = static_cast<std::size_t>(TIFFScanlineSize64(tiff));
    // One buffer per plane, each large enough for a whole strip.
    std::vector<std::vector<std::uint8_t>> planes(layout_.samples, std::vector<std::uint8_t>(stripBytes));
    std::vector<const std::uint8_t*> rows(layout_.samples);
    PrepareRows(layout_.width);
    for (std::uint32_t y0 = 0; y0 < layout_.height; y0 += layout_.rowsPerStrip) {
      const std::uint32_t count = std::min(layout_.rowsPerStrip, layout_.height - y0);
      bool read = true;
      for (int s = 0; s < layout_.samples && read; ++s) {
        const std::uint32_t strip = TIFFComputeStrip(tiff, y0, static_cast<std::uint16_t>(s));
        // Reads just the rows this strip holds. An absent or failing plane leaves the whole strip
        // black.
        read = Present(strip) && TIFFReadEncodedStrip(tiff, strip, planes[s].data(),
                                                       static_cast<tmsize_t>(count * rowBytes)) >= 0;
      }
      anyMissing_ = anyMissing_ || !read;
      if (!read) continue;
      for (std::uint32_t r = 0; r < count; ++r) {
        for (int s = 0; s < layout_.samples; ++s) rows[s] = planes[s].data() + r * rowBytes;
        PutPixels(rows.data(), layout_.width, 0, y0 + r);
      }
    }
  }

  void ReadTiles() {
    TIFF* tiff = reading_.tiff;
    const auto tileBytes = static_cast<std::size_t>(TIFFTileSize64(tiff));
    const auto tileRowBytes = static_cast<std::size_t>(TIFFTileRowSize64(tiff));
    const int planes = Planes();
    std::vector<std::vector<std::uint8_t>> tiles(planes, std::vector<std::uint8_t>(tileBytes));
    std::vector<const std::uint8_t*> rows(planes);
    PrepareRows(layout_.tileWidth);
    for (std::uint32_t y0 = 0; y0 < layout_.height; y0 += layout_.tileHeight) {
      for (std::uint32_t x0 = 0; x0 < layout_.width; x0 += layout_.tileWidth) {
        bool read = true;
        for (int s = 0; s < planes && read; ++s) {
          // The tile at (x0, y0) in plane s; with contiguous samples only plane 0 is read.
          const std::uint32_t tile = TIFFComputeTile(tiff, x0, y0, 0, static_cast<std::uint16_t>(s));
          read = Present(tile) && TIFFReadEncodedTile(tiff, tile, tiles[s].data(), static_cast<tmsize_t>(tileBytes)) >= 0;
        }
        anyMissing_ = anyMissing_ || !read;
        if (!read) continue;
        // Edge tiles are cut to the picture. Example: width 1000, tiles of 256: the tile at 768
        // gives 232 columns.
        const std::uint32_t columns = std::min(layout_.tileWidth, layout_.width - x0);
        const std::uint32_t count = std::min(layout_.tileHeight, layout_.height - y0);
        for (std::uint32_t r = 0; r < count; ++r) {
          for (int s = 0; s < planes; ++s) rows[s] = tiles[s].data() + r * tileRowBytes;
          PutPixels(rows.data(), columns, x0, y0 + r);
        }
      }
    }
  }

  TiffReading& reading_;
  const Layout& layout_;
  FIBITMAP* bitmap_;
  SampleConverter converter_;
  std::vector<std::uint8_t> unpacked_;
  bool anyRead_ = false;
  bool anyMissing_ = false;
};

// libtiff's conversion, into a 32-bit bitmap in the order the file stores
// its rows (the orientation is applied later, as for every photo).
bool ReadThroughRgba(TiffReading& reading, const Layout& layout, DecodedPhoto& photo) {
  TIFFRGBAImage image{};
  char message[1024] = {};
  if (!TIFFRGBAImageBegin(&image, reading.tiff, 0, message)) {
    photo.failure = message;
    return false;
  }
  // Taking the rows as stored leaves the file's orientation tag to be applied later, and asking
  // for bottom-left puts them in FreeImage's bottom-up order.
  image.orientation = ORIENTATION_TOPLEFT;
  image.req_orientation = ORIENTATION_BOTLEFT;  // FreeImage's bottom-up rows
  photo.bitmap = AllocateBitmap(FIT_BITMAP, layout.width, layout.height, 4);
  if (photo.bitmap == nullptr) {
    TIFFRGBAImageEnd(&image);
    photo.failure = "not enough memory for its picture";
    return false;
  }
  FIBITMAP* bitmap = photo.bitmap.get();
  // Zeroed first so that what libtiff cannot read stays black and clear.
  std::memset(FreeImage_GetBits(bitmap), 0, static_cast<std::size_t>(FreeImage_GetPitch(bitmap)) * layout.height);
  // Writes width × height 32-bit words straight into the bits, as one contiguous block.
  const int read = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(FreeImage_GetBits(bitmap)), layout.width,
                                    layout.height);
  TIFFRGBAImageEnd(&image);
  // A partial read is kept as damage, not failure: the bitmap is still returned.
  if (!read || !reading.error.empty()) photo.damage = reading.error.empty() ? "parts of it cannot be read" : reading.error;
  // libtiff gives R, G, B, A in memory; FreeImage keeps B, G, R, A.
  std::uint8_t* bytes = FreeImage_GetBits(bitmap);
  const std::size_t pixels = std::size_t{layout.width} * layout.height;
  for (std::size_t i = 0; i < pixels; ++i) std::swap(bytes[4 * i], bytes[4 * i + 2]);
  // libtiff multiplies the colours by alpha, whichever kind the file has;
  // the photo's are the colours themselves.
  if (layout.alpha) {
    // Each row is divided back by its alpha, colours first and the alpha fourth.
    for (std::uint32_t y = 0; y < layout.height; ++y)
      Unpremultiply(FreeImage_GetScanLine(bitmap, static_cast<int>(y)), layout.width, 4, 3);
  }
  if (!layout.alpha) {
    // Without alpha the picture becomes a 24-bit copy, and the 32-bit one is released.
    BitmapPtr opaque(FreeImage_ConvertTo24Bits(bitmap));
    if (opaque == nullptr) {
      photo.bitmap.reset();
      photo.failure = "not enough memory for its picture";
      return false;
    }
    photo.bitmap = std::move(opaque);
  }
  return true;
}

}  // namespace

std::optional<PhotoHeader> ReadTiffHeader(platform::ReadOnlyFile& file, std::string& reason) {
  TiffReading reading(file);
  Layout layout;
  // Opens and checks the layout but reads no pixels; `reason` is set when the file is refused.
  if (!OpenAndCheck(reading, layout, reason)) return std::nullopt;
  PhotoHeader header;
  header.width = layout.width;
  header.height = layout.height;
  header.bitmapBytesPerPixel = layout.outBytes;
  // Only libtiff's RGBA conversion needs a buffer of its own, 4 bytes a pixel.
  header.decoderBytesPerPixel = layout.route == Route::kRgba ? 4 : 0;
  header.hasAlpha = layout.alpha;
  // The header is still returned; the reason goes in noPictureData.
  if (!layout.anyBlockInFile) header.noPictureData = "it holds no picture data";
  return header;
}

DecodedPhoto DecodeTiff(platform::ReadOnlyFile& file) {
  DecodedPhoto photo;
  TiffReading reading(file);
  Layout layout;
  if (!OpenAndCheck(reading, layout, photo.failure)) return photo;
  if (!layout.anyBlockInFile) {
    photo.failure = "it holds no picture data";
    return photo;
  }
  std::uint32_t profileSize = 0;
  void* profile = nullptr;
  // The profile is copied so that it is kept after the TIFF is closed.
  if (TIFFGetField(reading.tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(profile);
    photo.iccProfile.assign(bytes, bytes + profileSize);
  }
  std::unique_ptr<CmykConversion> inks;
  if (layout.route == Route::kSamples && layout.colourSamples == 4) {
    // Takes the profile, when one is there, for the ink conversion; a refused one is reported in
    // profileLeftOut.
    inks = CmykConversion::Make(photo.iccProfile, {layout.bits, layout.samples, false}, photo.profileLeftOut);
    if (inks == nullptr) {
      photo.failure = "not enough memory for its colour conversion";
      return photo;
    }
    photo.colours = inks->ThroughProfile() ? DecodedColours::kSrgbFromInks : DecodedColours::kRgbFromInkFormula;
  }
  // Only the samples route's grey is flagged; palette pictures come out as RGB.
  photo.greyPixels = layout.route == Route::kSamples && layout.colourSamples == 1 &&
                     layout.photometric != PHOTOMETRIC_PALETTE;
  // A TIFF that states no resolution has always been taken as 300 dpi.
  float resolutionX = 300, resolutionY = 300;
  std::uint16_t unit = RESUNIT_INCH;
  // A missing tag leaves the 300 set above.
  TIFFGetField(reading.tiff, TIFFTAG_XRESOLUTION, &resolutionX);
  TIFFGetField(reading.tiff, TIFFTAG_YRESOLUTION, &resolutionY);
  TIFFGetFieldDefaulted(reading.tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Forgets what the opening passed over, so only errors from reading the pixels become the
  // photo's failure or damage.
  reading.error.clear();

  if (layout.route == Route::kRgba) {
    if (!ReadThroughRgba(reading, layout, photo)) return photo;
  } else {
    photo.bitmap = AllocateBitmap(layout.type, layout.width, layout.height, layout.outBytes);
    if (photo.bitmap == nullptr) {
      photo.failure = "not enough memory for its picture";
      return photo;
    }
    FIBITMAP* bitmap = photo.bitmap.get();
    std::memset(FreeImage_GetBits(bitmap), 0, static_cast<std::size_t>(FreeImage_GetPitch(bitmap)) * layout.height);
    TiffPicture picture(reading, layout, bitmap, inks.get());
    if (!picture.Read()) {
      photo.bitmap.reset();
      photo.failure = reading.error.empty() ? "none of its picture data can be read" : reading.error;
      return photo;
    }
    // Blocks skipped or unreadable while some were read: damage, with the bitmap kept.
    if (picture.AnyMissing()) photo.damage = reading.error.empty() ? "parts of its picture data lie beyond the end of the file" : reading.error;
  }
  // A file with no resolution unit gives the bitmap no resolution.
  if (unit != RESUNIT_NONE)
    SetBitmapResolution(photo.bitmap.get(), resolutionX, resolutionY,
                        unit == RESUNIT_CENTIMETER ? ResolutionUnit::kCentimetre : ResolutionUnit::kInch);
  return photo;
}

}  // namespace tarsel
