// Small photo files made at test time, so that no test depends on image
// files from outside. Every photo shows four flat quadrants (as the picture
// is meant to be seen, top row first): red top left, green top right, blue
// bottom left, white bottom right; quadrants are aligned to JPEG blocks, so
// even a JPEG keeps them within a few levels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <FreeImage.h>

namespace tarsel::test {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The colour of the quadrant that holds stored pixel (x, y) of a width ×
// height picture (y = 0 is the top row).
Rgb8 QuadrantColour(int x, int y, int width, int height);
// Grey level and alpha of that quadrant in grey and RGBA photos.
std::uint8_t QuadrantGrey(int x, int y, int width, int height);
std::uint8_t QuadrantAlpha(int x, int y, int width, int height);
// The stored pixel that a viewer shows at (x, y) of the upright picture, by
// the EXIF definition of each orientation; w and h are the stored size.
std::pair<int, int> StoredPointOf(int orientation, int x, int y, int w, int h);
// A 16-bit photo stores each 8-bit level v as v × 257 + 1, so that a loader
// that kept only 8 bits would be seen.
std::uint16_t SixteenBitLevel(std::uint8_t v);

enum class PhotoLayout {
  kRgb,      // 24-bit
  kRgba,     // 32-bit, alpha by quadrant
  kGrey,     // 8-bit grey
  kPalette,  // 8-bit palette of the four quadrant colours
  kRgb16,    // 48-bit (TIFF, PNG)
};

struct TestPhoto {
  explicit TestPhoto(FREE_IMAGE_FORMAT format = FIF_JPEG, PhotoLayout layout = PhotoLayout::kRgb, int width = 64,
                     int height = 32)
      : format(format), layout(layout), width(width), height(height) {}

  FREE_IMAGE_FORMAT format = FIF_JPEG;
  PhotoLayout layout = PhotoLayout::kRgb;
  int width = 64;  // as stored in the file
  int height = 32;
  int exifOrientation = 0;          // JPEG, TIFF: an orientation tag when not 0
  std::vector<std::uint8_t> iccProfile;  // embedded when not empty
  std::string xmpPacket;            // embedded when not empty (JPEG, TIFF, PNG)
  bool progressive = false;         // JPEG: in several scans
};

// Writes `photo` to `path`; throws std::runtime_error when it cannot.
void WriteTestPhoto(const std::filesystem::path& path, const TestPhoto& photo);

// An Adobe RGB (1998) profile made with LittleCMS.
std::vector<std::uint8_t> AdobeRgbProfile();
// A grey profile of a pure power curve (gamma 2.2 unless said) made with
// LittleCMS.
std::vector<std::uint8_t> GreyProfile(double gamma = 2.2);
// A CMYK printer's profile made with LittleCMS: inks that are not the ideal
// ones of the plain formula (cyan takes some green, magenta some blue,
// black is not quite black, the paper not quite white), as a table from
// CMYK to Lab of `gridPoints` on each side.
std::vector<std::uint8_t> CmykProfile(int gridPoints = 9);
// LittleCMS's built-in sRGB profile, as a photo would embed it.
std::vector<std::uint8_t> SrgbProfile();
// A monitor's profile: sRGB's primaries with a pure 2.2 power curve.
std::vector<std::uint8_t> Gamma22MonitorProfile();

// An XMP packet whose xmp:CreatorTool is `tool`.
std::string XmpPacketWithCreatorTool(const std::string& tool);

// What a written photo file holds, read as stored (not turned upright).
struct SavedPhoto {
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  FREE_IMAGE_TYPE type = FIT_UNKNOWN;
  int width = 0, height = 0, bitsPerPixel = 0;
  int exifOrientation = 0;  // 0 when the file has no orientation tag
  std::string xmpPacket;
  std::vector<std::uint8_t> iccProfile;
  bool hasThumbnail = false;
  // The colour at the centre of each quadrant (top left, top right, bottom
  // left, bottom right), 16-bit samples shifted to 8 bits; alpha 255 when
  // the file has none.
  Rgb8 quadrants[4];
  std::uint8_t alphas[4] = {};
};
// Reads `path`; throws std::runtime_error when it cannot.
SavedPhoto ReadSavedPhoto(const std::filesystem::path& path);

// One photo of every format and kind that the program opens and saves, with
// the metadata that each can carry, and the bits per pixel of its saved copy.
struct CorpusPhoto {
  std::string name;
  TestPhoto photo;
  int savedBitsPerPixel = 0;
};
std::vector<CorpusPhoto> SavingCorpus();
// Expects `saved` to be the saved copy of `original`: same format, the
// expected depth, stored as the original was (so that its EXIF orientation
// still describes the pixels), with its profile and its XMP packet.
void ExpectSavedCopyOf(const CorpusPhoto& original, const SavedPhoto& saved);

// Rewrites the picture size in the header of a JPEG (first SOF), PNG (IHDR,
// with its CRC) or BMP file, leaving the pixel data as it was.
void PatchPictureSize(const std::filesystem::path& path, FREE_IMAGE_FORMAT format, int width, int height);

}  // namespace tarsel::test
