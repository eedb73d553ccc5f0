/*
 * Builds small test photos with a known quadrant pattern and reads saved copies back to compare
 * them. WriteTestPhoto paints the pattern through MakeBitmap and embeds profile and XMP with
 * FreeImage. It then adds by hand what FreeImage does not write: JPEG APP1 segments spliced after
 * the JFIF header, and the TIFF orientation tag through libtiff. The profile builders return
 * LittleCMS profiles as bytes. ReadSavedPhoto collects format, size, depth, metadata, profile and
 * one pixel from each quadrant; ExpectSavedCopyOf checks that against a SavingCorpus entry, and
 * PatchPictureSize rewrites a header's size fields.
 */
#include "test_support/test_photos.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <lodepng.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "imagefiles/image_library_messages.h"
#include "test_support/test_environment.h"

namespace tarsel::test {
namespace {

// Quadrant numbers are 0 top left, 1 top right, 2 bottom left and 3 bottom right, with y = 0 as
// the top row. The halves split at width / 2 and height / 2, so for a width of 5, columns 0 and 1
// are left and columns 2 to 4 are right.
int QuadrantIndex(int x, int y, int width, int height) { return (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0); }

// These three tables are indexed in QuadrantIndex's order. They give the colour for the RGB,
// palette and 16-bit layouts, the grey level, and the alpha of RGBA pictures, from opaque at top
// left to fully clear at bottom right.
constexpr Rgb8 kColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr std::uint8_t kGreys[4] = {40, 100, 160, 220};
constexpr std::uint8_t kAlphas[4] = {255, 128, 64, 0};

// Writes the low 16 bits of v at `at` in the chosen byte order, so 0x1234 becomes 12 34 big-endian
// or 34 12 little-endian; the string must already hold both bytes.
void Put16(std::string& bytes, std::size_t at, unsigned v, bool bigEndian) {
  bytes[at + (bigEndian ? 0 : 1)] = static_cast<char>((v >> 8) & 0xFF);
  bytes[at + (bigEndian ? 1 : 0)] = static_cast<char>(v & 0xFF);
}

// Byte i of v, lowest first, lands at at + i little-endian or at + 3 - i big-endian, so 8 written
// little-endian is 08 00 00 00.
void Put32(std::string& bytes, std::size_t at, std::uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) bytes[at + (bigEndian ? 3 - i : i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The length after the marker is big-endian and counts its own two bytes plus the payload, so a
// 6-byte payload gets length 8.
std::string Segment(std::uint8_t marker, const std::string& payload) {
  std::string segment = {'\xFF', static_cast<char>(marker), 0, 0};
  Put16(segment, 2, static_cast<unsigned>(payload.size() + 2), true);
  return segment + payload;
}

// An APP1 EXIF segment with one IFD0 entry: the orientation.
std::string ExifOrientationSegment(int orientation) {
  // A 26-byte little-endian TIFF block: an 8-byte header, then at offset 8 an IFD made of a 2-byte
  // count, one 12-byte entry and a 4-byte next-IFD offset left zero, which ends the chain.
  std::string tiff = std::string("II*\0", 4) + std::string(4, '\0') + std::string(2 + 12 + 4, '\0');
  Put32(tiff, 4, 8, false);           // IFD0 offset
  Put16(tiff, 8, 1, false);           // one entry
  Put16(tiff, 10, 0x0112, false);     // Orientation
  Put16(tiff, 12, 3, false);          // SHORT
  Put32(tiff, 14, 1, false);          // count
  // A SHORT value fills the first two bytes of the entry's 4-byte value field.
  Put16(tiff, 18, static_cast<unsigned>(orientation), false);
  // The APP1 payload is the Exif identifier with its two zero bytes, followed by the TIFF block.
  return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// Inserts APP segments after the JFIF header (or right after SOI).
void InsertJpegSegments(const std::filesystem::path& path, const std::string& segments) {
  std::string bytes = ReadFile(path);
  std::size_t at = 2;
  // When the segment after SOI is APP0 (byte 3 is E0), the new segments go after it. Its length at
  // bytes 4–5 counts from byte 4, so a length of 16 puts them at 20. Otherwise they go right after
  // the 2-byte SOI.
  if (bytes.size() > 6 && static_cast<std::uint8_t>(bytes[3]) == 0xE0)
    at = 4 + ((static_cast<std::uint8_t>(bytes[4]) << 8) | static_cast<std::uint8_t>(bytes[5]));
  bytes.insert(at, segments);
  WriteFile(path, bytes);
}

// The TIFF's own orientation tag, which FreeImage does not write.
void SetTiffOrientation(const std::filesystem::path& path, int orientation) {
  // The file is opened for update so the tag joins the existing directory, and
  // TIFFRewriteDirectory writes that directory back. The file is closed before any failure throws.
  TIFF* tiff = TIFFOpen(path.c_str(), "r+");
  if (tiff == nullptr) throw std::runtime_error("cannot reopen test photo " + path.string());
  const bool set = TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(orientation)) == 1 &&
                   TIFFRewriteDirectory(tiff) == 1;
  TIFFClose(tiff);
  if (!set) throw std::runtime_error("cannot set the orientation of " + path.string());
}

// The TIFF's orientation tag, which FreeImage does not read; 0 when none.
int TiffOrientation(const std::filesystem::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) throw std::runtime_error("cannot reopen saved photo " + path.string());
  std::uint16_t orientation = 0;
  // A failed read sets 0, so an absent tag and orientation 0 read alike.
  if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) != 1) orientation = 0;
  TIFFClose(tiff);
  return orientation;
}

// Allocates 24, 32 or 8 bits a pixel, or FIT_RGB16 at 48, for the layout and paints every pixel
// from its quadrant; the caller owns the bitmap and must unload it.
FIBITMAP* MakeBitmap(const TestPhoto& photo) {
  const int w = photo.width, h = photo.height;
  FIBITMAP* bitmap = nullptr;
  switch (photo.layout) {
    case PhotoLayout::kRgb: bitmap = FreeImage_Allocate(w, h, 24); break;
    case PhotoLayout::kRgba: bitmap = FreeImage_Allocate(w, h, 32); break;
    case PhotoLayout::kGrey:
    case PhotoLayout::kPalette: bitmap = FreeImage_Allocate(w, h, 8); break;
    case PhotoLayout::kRgb16: bitmap = FreeImage_AllocateT(FIT_RGB16, w, h, 48); break;
  }
  if (bitmap == nullptr) throw std::runtime_error("cannot allocate a test bitmap");
  // 8-bit pictures get a grey ramp in which entry i is (i, i, i). The palette layout then
  // overwrites entries 0 to 3 with the quadrant colours, because its pixels store the quadrant
  // number itself. RGBQUAD holds blue, green and red in that order.
  if (photo.layout == PhotoLayout::kGrey || photo.layout == PhotoLayout::kPalette) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    if (photo.layout == PhotoLayout::kPalette)
      for (int i = 0; i < 4; ++i) palette[i] = RGBQUAD{kColours[i].b, kColours[i].g, kColours[i].r, 0};
  }
  for (int y = 0; y < h; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, h - 1 - y);  // FreeImage keeps the bottom row first
    for (int x = 0; x < w; ++x) {
      const int q = QuadrantIndex(x, y, w, h);
      const Rgb8 c = kColours[q];
      switch (photo.layout) {
        case PhotoLayout::kRgb:
        case PhotoLayout::kRgba: {
          // RGB uses 3 bytes a pixel and RGBA uses 4; the FI_RGBA_* offsets place each channel
          // within the pixel.
          const int size = photo.layout == PhotoLayout::kRgb ? 3 : 4;
          BYTE* p = row + x * size;
          p[FI_RGBA_RED] = c.r;
          p[FI_RGBA_GREEN] = c.g;
          p[FI_RGBA_BLUE] = c.b;
          if (size == 4) p[FI_RGBA_ALPHA] = kAlphas[q];
          break;
        }
        case PhotoLayout::kGrey: row[x] = kGreys[q]; break;
        // The pixel is its quadrant's palette index, from 0 to 3.
        case PhotoLayout::kPalette: row[x] = static_cast<BYTE>(q); break;
        case PhotoLayout::kRgb16: {
          // Each channel is widened with SixteenBitLevel, whose top byte gives back the 8-bit
          // value.
          FIRGB16* p = reinterpret_cast<FIRGB16*>(row) + x;
          p->red = SixteenBitLevel(c.r);
          p->green = SixteenBitLevel(c.g);
          p->blue = SixteenBitLevel(c.b);
          break;
        }
      }
    }
  }
  return bitmap;
}

// The first call, with a null buffer, asks only for the size; the second fills a buffer of that
// size. The profile is closed here, so the caller's handle is used up.
std::vector<std::uint8_t> SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace

// The colour, grey level and alpha that MakeBitmap paints at (x, y) of a width × height picture.
Rgb8 QuadrantColour(int x, int y, int width, int height) { return kColours[QuadrantIndex(x, y, width, height)]; }
std::uint8_t QuadrantGrey(int x, int y, int width, int height) { return kGreys[QuadrantIndex(x, y, width, height)]; }
std::uint8_t QuadrantAlpha(int x, int y, int width, int height) { return kAlphas[QuadrantIndex(x, y, width, height)]; }
// Turns (x, y) into the stored pixel for orientations 2 to 8, where w and h are the stored
// picture's size, so for orientations 5 to 8 x runs to h - 1 and y to w - 1. Any other value, 0
// and 1 included, leaves the point as it is. For example, orientation 6 with w = 4 and h = 3 maps
// (0, 0) to (0, 2).
std::pair<int, int> StoredPointOf(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
  }
}

// Gives v * 257 + 1 below 255 and 65535 at 255, so the top byte always gives back v. For example,
// 128 becomes 32897, whose top byte is 128, and 0 becomes 1; ReadSavedPhoto's >> 8 therefore reads
// back the 8-bit level.
std::uint16_t SixteenBitLevel(std::uint8_t v) { return static_cast<std::uint16_t>(v == 255 ? 65535 : v * 257 + 1); }

// Throws std::runtime_error when the bitmap cannot be made, the save fails, or the later TIFF or
// JPEG step fails.
void WriteTestPhoto(const std::filesystem::path& path, const TestPhoto& photo) {
  FIBITMAP* bitmap = MakeBitmap(photo);
  if (!photo.iccProfile.empty())
    FreeImage_CreateICCProfile(bitmap, const_cast<std::uint8_t*>(photo.iccProfile.data()),
                               static_cast<long>(photo.iccProfile.size()));
  if (!photo.xmpPacket.empty() && photo.format != FIF_JPEG) {
    // The JPEG packet goes in by hand below; the other writers take FreeImage's.
    FITAG* tag = FreeImage_CreateTag();
    FreeImage_SetTagKey(tag, "XMLPacket");
    FreeImage_SetTagType(tag, FIDT_ASCII);
    // Length and count both include the terminating zero that c_str supplies, so 100 characters
    // give 101.
    FreeImage_SetTagLength(tag, static_cast<DWORD>(photo.xmpPacket.size() + 1));
    FreeImage_SetTagCount(tag, static_cast<DWORD>(photo.xmpPacket.size() + 1));
    FreeImage_SetTagValue(tag, photo.xmpPacket.c_str());
    FreeImage_SetMetadata(FIMD_XMP, bitmap, "XMLPacket", tag);
    FreeImage_DeleteTag(tag);
  }
  // JPEG files are saved at superb quality and made progressive on request; every other format
  // uses the writer's defaults.
  const int flags = photo.format == FIF_JPEG ? JPEG_QUALITYSUPERB | (photo.progressive ? JPEG_PROGRESSIVE : 0) : 0;
  const bool saved = FreeImage_Save(photo.format, bitmap, path.c_str(), flags);
  FreeImage_Unload(bitmap);
  if (!saved) throw std::runtime_error("cannot write test photo " + path.string());
  // This runs only after the save, because libtiff must reopen an existing file.
  if (photo.format == FIF_TIFF && photo.exifOrientation != 0) SetTiffOrientation(path, photo.exifOrientation);
  if (photo.format == FIF_JPEG) {
    std::string segments;
    // EXIF comes before XMP, and both go in with one insertion after the JFIF header.
    if (photo.exifOrientation != 0) segments += ExifOrientationSegment(photo.exifOrientation);
    if (!photo.xmpPacket.empty())
      segments += Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + photo.xmpPacket);
    if (!segments.empty()) InsertJpegSegments(path, segments);
  }
}

// Builds an RGB profile from the D65 white point, the given primaries and one tone curve of
// exponent 563 / 256 shared by all three channels.
std::vector<std::uint8_t> AdobeRgbProfile() {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return SaveProfile(profile);
}

// Builds a grey profile on the D50 white point with one tone curve of exponent `gamma`.
std::vector<std::uint8_t> GreyProfile(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return SaveProfile(profile);
}

// Builds an output-class profile whose only table maps four ink amounts to Lab. The table is
// sampled on `gridPoints` points per ink, so 9 gives 9^4 = 6561 nodes, and it gives no Lab-to-CMYK
// direction.
std::vector<std::uint8_t> CmykProfile(int gridPoints) {
  // Linear light of each ink's fraction on the paper, turned into Lab by
  // LittleCMS from linear sRGB.
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE linearRgb = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // This transform is the sampler's cargo and is deleted once sampling is done.
  cmsHTRANSFORM toLab = cmsCreateTransform(linearRgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsCloseProfile(linearRgb);
  cmsCloseProfile(lab);

  cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(gridPoints), 4, 3, nullptr);
  struct Inks {
    static cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) {
      static constexpr double kPaper[3] = {0.93, 0.92, 0.88};
      static constexpr double kAbsorbed[4][3] = {
          {0.92, 0.28, 0.06}, {0.10, 0.90, 0.30}, {0.03, 0.08, 0.92}, {0.90, 0.88, 0.86}};
      double rgb[3];
      // Each channel starts at the paper's value, and each ink scales it by 1 − absorbed × in /
      // 65535. No ink gives (0.93, 0.92, 0.88); the first ink alone at full gives (0.0744, 0.6624,
      // 0.8272).
      for (int c = 0; c < 3; ++c) {
        rgb[c] = kPaper[c];
        for (int ink = 0; ink < 4; ++ink) rgb[c] *= 1.0 - kAbsorbed[ink][c] * in[ink] / 65535.0;
      }
      cmsCIELab colour;
      cmsDoTransform(transform, rgb, &colour, 1);
      // The Lab result is stored in LittleCMS's 16-bit Lab encoding as the table node's output.
      cmsFloat2LabEncoded(out, &colour);
      return TRUE;
    }
  };
  // Calls Sample once per grid node, passing toLab as its cargo.
  cmsStageSampleCLut16bit(clut, Inks::Sample, toLab, 0);
  cmsPipelineInsertStage(table, cmsAT_END, clut);
  cmsDeleteTransform(toLab);

  // The profile is assembled by hand: version 2.1, output class, CMYK data, Lab connection space,
  // D50 media white, the table as AToB0, and a description.
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsWriteTag(profile, cmsSigAToB0Tag, table);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Test press CMYK");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  cmsPipelineFree(table);
  return SaveProfile(profile);
}

std::vector<std::uint8_t> SrgbProfile() { return SaveProfile(cmsCreate_sRGBProfile()); }

// Builds a display profile from a white point at 6504 K, the given primaries and a 2.2 gamma curve
// on every channel.
std::vector<std::uint8_t> Gamma22MonitorProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return SaveProfile(profile);
}

// A minimal packet whose single rdf:Description carries xmp:CreatorTool set to `tool`, spliced in
// as given; ExpectSavedCopyOf looks only for the word CreatorTool.
std::string XmpPacketWithCreatorTool(const std::string& tool) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"" +
         tool + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";
}

// Reads a saved file back, detecting the format from its content rather than its name. It collects
// the size, FreeImage type and bits per pixel, the orientation, XMP, thumbnail and ICC profile,
// and one pixel from each quadrant. Throws std::runtime_error when the file cannot be read or its
// pixel layout is none of those handled below.
SavedPhoto ReadSavedPhoto(const std::filesystem::path& path) {
  KeepTiffMessages();  // FreeImage would print one line per EXIF tag a TIFF cannot hold
  SavedPhoto saved;
  saved.format = FreeImage_GetFileType(path.c_str(), 0);
  FIBITMAP* bitmap = saved.format == FIF_UNKNOWN ? nullptr : FreeImage_Load(saved.format, path.c_str(), 0);
  if (bitmap == nullptr) throw std::runtime_error("cannot read saved photo " + path.string());
  saved.type = FreeImage_GetImageType(bitmap);
  saved.width = static_cast<int>(FreeImage_GetWidth(bitmap));
  saved.height = static_cast<int>(FreeImage_GetHeight(bitmap));
  saved.bitsPerPixel = static_cast<int>(FreeImage_GetBPP(bitmap));
  FITAG* tag = nullptr;
  if (saved.format == FIF_TIFF) {
    // Other formats use FreeImage's EXIF data; without the tag the orientation stays 0.
    saved.exifOrientation = TiffOrientation(path);
  } else if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) && tag != nullptr) {
    saved.exifOrientation = *static_cast<const std::uint16_t*>(FreeImage_GetTagValue(tag));
  }
  if (FreeImage_GetMetadata(FIMD_XMP, bitmap, "XMLPacket", &tag) && tag != nullptr)
    saved.xmpPacket.assign(static_cast<const char*>(FreeImage_GetTagValue(tag)), FreeImage_GetTagLength(tag));
  saved.hasThumbnail = FreeImage_GetThumbnail(bitmap) != nullptr;
  if (const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap); icc != nullptr && icc->size > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(icc->data);
    saved.iccProfile.assign(bytes, bytes + icc->size);
  }
  // Takes one point in each quadrant, at a quarter and at three quarters of each side, in
  // QuadrantIndex's order and in stored order with no orientation applied. An 8 × 6 picture gives
  // x of 2 or 6 and y of 1 or 4.
  const int bytesPerPixel = saved.bitsPerPixel / 8;
  const bool sixteen = saved.type == FIT_RGB16 || saved.type == FIT_RGBA16;
  for (int q = 0; q < 4; ++q) {
    const int x = (q % 2 == 0 ? 1 : 3) * saved.width / 4;
    const int y = (q < 2 ? 1 : 3) * saved.height / 4;
    const BYTE* pixel = FreeImage_GetScanLine(bitmap, saved.height - 1 - y) + x * bytesPerPixel;
    // 16-bit channels keep their top byte, which is the 8-bit level a SixteenBitLevel value came
    // from.
    if (sixteen) {
      const auto* words = reinterpret_cast<const std::uint16_t*>(pixel);
      saved.quadrants[q] = {static_cast<std::uint8_t>(words[0] >> 8), static_cast<std::uint8_t>(words[1] >> 8),
                            static_cast<std::uint8_t>(words[2] >> 8)};
      saved.alphas[q] = saved.type == FIT_RGBA16 ? static_cast<std::uint8_t>(words[3] >> 8) : 255;
    } else if (bytesPerPixel == 1) {
      saved.quadrants[q] = {pixel[0], pixel[0], pixel[0]};
      saved.alphas[q] = 255;
    } else if (bytesPerPixel >= 3) {
      saved.quadrants[q] = {pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE]};
      saved.alphas[q] = bytesPerPixel == 4 ? pixel[FI_RGBA_ALPHA] : 255;
    } else {
      throw std::runtime_error("unexpected pixel layout in " + path.string());
    }
  }
  FreeImage_Unload(bitmap);
  if (saved.format == FIF_PNG && saved.iccProfile.empty()) {
    // FreeImage does not return a PNG's iCCP chunk.
    const std::string bytes = ReadFile(path);
    lodepng::State state;
    std::vector<unsigned char> pixels;
    unsigned width = 0, height = 0;
    // The whole PNG is decoded with lodepng just for its profile; a failed decode leaves the
    // profile empty.
    if (lodepng::decode(pixels, width, height, state, reinterpret_cast<const unsigned char*>(bytes.data()),
                        bytes.size()) == 0 &&
        state.info_png.iccp_defined)
      saved.iccProfile.assign(state.info_png.iccp_profile,
                              state.info_png.iccp_profile + state.info_png.iccp_profile_size);
  }
  return saved;
}

// Five photos, one for each format, each listed with the bits per pixel its saved copy should
// have: the grey TIFF is expected back at 24 bits and the 16-bit TIFF at 48.
std::vector<CorpusPhoto> SavingCorpus() {
  TestPhoto jpeg;
  jpeg.exifOrientation = 6;
  jpeg.iccProfile = AdobeRgbProfile();
  jpeg.xmpPacket = XmpPacketWithCreatorTool("Camera X");
  TestPhoto png(FIF_PNG, PhotoLayout::kRgba);
  png.iccProfile = AdobeRgbProfile();
  TestPhoto grey(FIF_TIFF, PhotoLayout::kGrey);
  grey.xmpPacket = XmpPacketWithCreatorTool("Scanner Y");
  TestPhoto deep(FIF_TIFF, PhotoLayout::kRgb16);
  deep.iccProfile = AdobeRgbProfile();
  return {{"portrait.JPG", jpeg, 24},
          {"alpha.png", png, 32},
          {"grey.tif", grey, 24},
          {"deep.tiff", deep, 48},
          {"plain.bmp", TestPhoto(FIF_BMP), 24}};
}

// Checks with EXPECT_*, so every mismatch is reported and the test goes on. Orientation 1 counts
// as none, so a saved 1 against 0 passes. The profile must match byte for byte, while for XMP only
// the presence of CreatorTool is checked.
void ExpectSavedCopyOf(const CorpusPhoto& original, const SavedPhoto& saved) {
  const TestPhoto& photo = original.photo;
  EXPECT_EQ(saved.format, photo.format);
  EXPECT_EQ(saved.bitsPerPixel, original.savedBitsPerPixel);
  EXPECT_EQ(saved.width, photo.width);
  EXPECT_EQ(saved.height, photo.height);
  EXPECT_EQ(saved.exifOrientation > 1 ? saved.exifOrientation : 0, photo.exifOrientation);
  EXPECT_EQ(saved.iccProfile, photo.iccProfile);
  EXPECT_EQ(saved.xmpPacket.find("CreatorTool") != std::string::npos, !photo.xmpPacket.empty());
}

// Rewrites the stored width and height in the header and leaves the pixels alone; only BMP, PNG
// and JPEG are handled.
void PatchPictureSize(const std::filesystem::path& path, FREE_IMAGE_FORMAT format, int width, int height) {
  std::string bytes = ReadFile(path);
  if (format == FIF_BMP) {
    // In BMP the size fields sit in the info header after the 14-byte file header, little-endian
    // at offsets 18 and 22.
    Put32(bytes, 18, static_cast<std::uint32_t>(width), false);
    Put32(bytes, 22, static_cast<std::uint32_t>(height), false);
  } else if (format == FIF_PNG) {
    // In PNG, IHDR follows the 8-byte signature and a 4-byte length: type at 12, width at 16 and
    // height at 20. Its CRC covers type and data and sits at 29, so it must be recomputed.
    Put32(bytes, 16, static_cast<std::uint32_t>(width), true);
    Put32(bytes, 20, static_cast<std::uint32_t>(height), true);
    const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + 12);
    Put32(bytes, 29, static_cast<std::uint32_t>(crc32(0, chunk, 17)), true);  // type + 13 data bytes
  } else if (format == FIF_JPEG) {
    // Walks the segments after SOI until a start-of-frame marker from C0 to C2, whose height and
    // width follow the 2-byte length and 1-byte precision. If none is found, the file is written
    // back unchanged.
    std::size_t at = 2;
    while (at + 9 < bytes.size()) {
      const auto marker = static_cast<std::uint8_t>(bytes[at + 1]);
      if (marker >= 0xC0 && marker <= 0xC2) {
        Put16(bytes, at + 5, static_cast<unsigned>(height), true);
        Put16(bytes, at + 7, static_cast<unsigned>(width), true);
        break;
      }
      // Steps over the marker and its segment, whose length counts its own two bytes.
      at += 2 + ((static_cast<std::uint8_t>(bytes[at + 2]) << 8) | static_cast<std::uint8_t>(bytes[at + 3]));
    }
  } else {
    throw std::runtime_error("PatchPictureSize: unsupported format");
  }
  WriteFile(path, bytes);
}

}  // namespace tarsel::test
