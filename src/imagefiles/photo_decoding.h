// The four kinds of photo file decoded into FreeImage bitmaps. The pixels
// come from libraries that are maintained and fuzzed upstream (libjpeg-turbo,
// libpng, libtiff) or from the program's own BMP reader, each handed only a
// header that was read and checked first; FreeImage itself parses no photo
// file and no metadata. Metadata is read by the metadata library alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <FreeImage.h>

#include "imagefiles/library_handles.h"
#include "imagefiles/photo_probe.h"
#include "platform/read_only_file.h"

namespace tarsel {

// Photos above this many pixels are refused before any pixel memory is taken
// (about 250 megapixels: 3 GB as float RGB).
inline constexpr std::int64_t kMaxPhotoPixels = 250'000'000;

// What a file's header says its decoder will make of it.
struct PhotoHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitmapBytesPerPixel = 0;   // of the decoded bitmap
  int decoderBytesPerPixel = 0;  // the decoder's own working memory while it runs
  bool hasAlpha = false;
  // When not empty, the file holds none of the pixels it describes: why.
  std::string noPictureData;
};

// The least size, in the file's stored orientation, that a caller needs of
// a picture; 0 × 0 for the picture's own size.
struct NeededSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// What a decoded bitmap's colours are.
enum class DecodedColours {
  kAsStored,           // the file's own grey or RGB samples, which its profile (if any) describes
  kSrgbFromInks,       // CMYK samples turned into sRGB through the file's profile
  kRgbFromInkFormula,  // CMYK samples turned into RGB by the formula (see CmykConversion)
};

// A bitmap of one of the kinds that ImportPixels reads: 8-bit grey, 24-bit
// BGR, 32-bit BGRA, or 16-bit and float grey, RGB and RGBA. Its rows are
// FreeImage's (bottom row first), in the order the file stores them: the
// EXIF orientation is applied afterwards.
struct DecodedPhoto {
  BitmapPtr bitmap;  // none when nothing could be decoded
  // The embedded ICC profile as the file holds it, not checked.
  std::vector<std::uint8_t> iccProfile;
  DecodedColours colours = DecodedColours::kAsStored;
  // The file stores grey levels (which the bitmap may hold as RGB).
  bool greyPixels = false;
  // Why the profile of a CMYK file was not used for its colours; empty when
  // it was, or when it has none.
  std::string profileLeftOut;
  // When not empty, parts of the picture are not in the file (cut short,
  // damaged data, blocks beyond its end); the rest decoded. Says why.
  std::string damage;
  // When there is no bitmap: why, in a few words.
  std::string failure;
  // A BMP whose header is of no layout the reader knows (the plain
  // uncompressed reader may still read it).
  bool unknownBmpLayout = false;
};

// A bitmap for a decoder to fill: `type` with `bytesPerPixel`; an 8-bit one
// is grey. None when it cannot be allocated.
BitmapPtr AllocateBitmap(FREE_IMAGE_TYPE type, std::int64_t width, std::int64_t height, int bytesPerPixel);

// Reads and checks the header of a file of `kind` without decoding pixels.
// None, with `reason`, when it cannot be read or describes a picture that
// the decoder does not take.
std::optional<PhotoHeader> ReadPhotoHeader(PhotoKind kind, platform::ReadOnlyFile& file, std::string& reason);

// Decodes a file whose header ReadPhotoHeader accepted. A caller that needs
// only a smaller picture (a thumbnail) says how large: a JPEG is then
// decoded at the smallest of its reduced sizes that is still at least that
// large on both sides (see JpegReductionFor); other kinds at their size.
DecodedPhoto DecodePhoto(PhotoKind kind, platform::ReadOnlyFile& file, NeededSize needed = {});

// Turns a decoded bitmap stored in EXIF `orientation` upright; a turn
// replaces the bitmap. False when FreeImage cannot (no memory), with the
// bitmap as it was.
bool TurnUpright(BitmapPtr& bitmap, int orientation);

// Dots per metre of a resolution given per inch or per centimetre, rounded;
// none for a value that is no resolution (not positive, not finite, absurd).
enum class ResolutionUnit { kInch, kCentimetre };
std::optional<unsigned> DotsPerMeter(double resolution, ResolutionUnit unit);

// Sets the resolution of `bitmap` where both values are resolutions;
// otherwise it keeps FreeImage's default.
void SetBitmapResolution(FIBITMAP* bitmap, double x, double y, ResolutionUnit unit);

}  // namespace tarsel
