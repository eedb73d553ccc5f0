/*
 * Builds the seed files the fuzzer mutates, each a name, its bytes and the photo kind its mutants
 * are opened as. Some seeds are assembled in memory by the test-support builders (JPEG segments,
 * PNG chunks, TIFF directories, BMP headers). Others are written to disk by FreeImage,
 * `WriteTestPhoto` or `WriteLibTiff` and read back. All of those disk writes reuse the one path
 * `scratch/seed`, so each helper reads the file back before the next one overwrites it. The fault
 * corpus is appended last: oversized files are skipped, and each kept file is classified by its
 * content, falling back to its extension.
 */
#include "fuzz/fuzz_seeds.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "test_support/crafted_photos.h"
#include "test_support/fault_corpus.h"
#include "test_support/jpeg_files.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel::test {
namespace {

// Most generated seeds use these dimensions; the hand-built BMPs choose their own smaller sizes.
constexpr int kWidth = 24, kHeight = 16;
// Fault files larger than this (the deeply nested packets) would slow every
// mutant of theirs down without reaching anything new.
constexpr std::size_t kLargestSeed = 64 * 1024;

// Takes ownership of `bitmap` and unloads it whether or not the save succeeded. It throws if
// FreeImage cannot write the file, and otherwise returns the bytes FreeImage produced with
// `flags`.
std::string Saved(const std::filesystem::path& scratch, FREE_IMAGE_FORMAT format, int flags, FIBITMAP* bitmap) {
  const auto path = scratch / "seed";
  const bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags);
  FreeImage_Unload(bitmap);
  if (!saved) throw std::runtime_error("cannot write a seed");
  return ReadFile(path);
}

// Fills every pixel byte of each row with `i * 13 + y * 29`, truncated to a byte; for example, row
// 1, byte 2 becomes 26 + 29 = 55. The fill uses the row's byte width from `FreeImage_GetLine`, so
// it covers every channel whether the bitmap is 8-bit indexed, 24-bit or 64-bit RGBA16.
FIBITMAP* Gradient(FREE_IMAGE_TYPE type, int bits) {
  FIBITMAP* bitmap = FreeImage_AllocateT(type, kWidth, kHeight, bits);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (unsigned i = 0; i < FreeImage_GetLine(bitmap); ++i) row[i] = static_cast<BYTE>(i * 13 + y * 29);
  }
  // An 8-bit bitmap is indexed, so it gets a full 256-entry palette in which entry i is (i, 255 -
  // i, 90). The RLE8 seed therefore maps its indices to distinct colours.
  if (bits == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 90, 0};
  }
  return bitmap;
}

// Overwrites the shared scratch file and returns its contents, as `Saved` does.
std::string TestPhotoBytes(const std::filesystem::path& scratch, const TestPhoto& photo) {
  const auto path = scratch / "seed";
  WriteTestPhoto(path, photo);
  return ReadFile(path);
}

// Same write-and-read-back pattern, with the layout handed to libtiff.
std::string LibTiffBytes(const std::filesystem::path& scratch, const LibTiffLayout& layout) {
  const auto path = scratch / "seed";
  WriteLibTiff(path, layout);
  return ReadFile(path);
}

// A small press profile: the seeds' mutations reach its table and its header alike.
std::vector<std::uint8_t> SmallCmykProfile() { return CmykProfile(3); }

// A JPEG of `colours` (CMYK and YCCK with Adobe's marker, as print workflows
// write them) sampled `lumaH` × `lumaV` against the other components.
std::string JpegWithLayout(JpegColours colours, int lumaH, int lumaV, std::vector<std::uint8_t> profile) {
  JpegLayout layout;
  layout.width = kWidth, layout.height = kHeight;
  layout.colours = colours;
  layout.lumaH = lumaH, layout.lumaV = lumaV;
  layout.iccProfile = std::move(profile);
  layout.quality = 90;
  // Grey gives 1 component and RGB gives 3; every other colour set (CMYK, YCCK) gives 4.
  const int components = colours == JpegColours::kGrey ? 1 : colours == JpegColours::kRgb ? 3 : 4;
  // The callback fills one sample per component for pixel (x, y). For x = 2, y = 1, k = 1 the
  // value is 2 * 8 + 11 + 40 = 67, so each component carries a different gradient.
  return JpegFile(layout, [components](int x, int y, std::uint8_t* samples) {
    for (int k = 0; k < components; ++k) samples[k] = static_cast<std::uint8_t>(x * (7 + k) + y * 11 + k * 40);
  });
}

// An EXIF payload with a first directory of the usual entries.
std::string CameraExif() {
  // Each string value is built with an explicit length so that its trailing NUL is kept in the
  // entry.
  TiffBuilder exif;
  exif.Raw(0x010F, 2, std::string("Camera\0", 7))
      .Raw(0x0110, 2, std::string("Model One\0", 10))
      .Shorts(0x0112, {6})
      .Rational(0x011A, 300, 1)
      .Rational(0x011B, 300, 1)
      .Shorts(0x0128, {2})
      .Raw(0x0131, 2, std::string("Firmware 1.0\0", 13))
      .Raw(0x0132, 2, std::string("2024:01:02 03:04:05\0", 20))
      .Raw(0x8298, 2, std::string("Someone\0", 8));
  // The explicit length of 6 keeps the two NULs; without it the prefix would stop at "Exif".
  return std::string("Exif\0\0", 6) + exif.Build();
}

std::string XmpSegment() {
  // An APP1 segment holding the namespace string with its NUL (29 bytes), followed by the packet.
  return JpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + XmpPacketWithCreatorTool("seed"));
}

// Photoshop's resource blocks as a JPEG's APP13 segment holds them: the
// copyright flag, a URL, the resolution and the IPTC.
std::string PhotoshopSegment() {
  // Each block is "8BIM", the two-byte big-endian id, two zero bytes, the big-endian size of the
  // unpadded data, and then the data padded to an even length. The URL here is 21 bytes long, so
  // its size field reads 21 and one NUL pad makes it 22.
  const auto block = [](std::uint16_t id, const std::string& data) {
    std::string padded = data;
    if (padded.size() % 2 != 0) padded += '\0';
    return "8BIM" + std::string{static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)} + std::string(2, '\0') +
           BigEndian32(static_cast<std::uint32_t>(data.size())) + padded;
  };
  const std::string iptc = std::string("\x1C\x02\x19\x00\x04", 5) + "seed";
  // APP13 segment: the 14-byte signature including its NUL, followed by the four blocks in order.
  return JpegSegment(0xED, std::string("Photoshop 3.0\0", 14) + block(0x040A, std::string(1, '\1')) +
                               block(0x040B, "https://seed.example/") +
                               block(0x03ED, std::string("\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01", 16)) +
                               block(0x0404, iptc));
}

// The text chunks a photographer's tools write, plain, compressed and
// international, beside the XMP and the EXIF's raw profile.
std::string TextChunks() {
  // Every chunk body is built with an explicit length so that the NULs separating keyword, flags
  // and text survive. The compressed text goes through `ZlibCompressed`. The raw-profile chunk is
  // passed the EXIF payload together with that payload's size.
  return PngChunk("tEXt", std::string("Author\0Seed Author", 18)) +
         PngChunk("zTXt", std::string("Copyright\0\0", 11) + ZlibCompressed("(c) seed")) +
         PngChunk("iTXt", std::string("Title\0\x01\0en\0Titel\0", 17) + ZlibCompressed("\xC3\x89t\xC3\xA9")) +
         PngChunk("iTXt", std::string("Comment\0\0\0\0\0plain", 17)) +
         PngChunk("tEXt", std::string("Creation Time\0Mon, 06 May 2024 07:08:09 +0200", 45)) +
         RawProfileChunk("exif", CameraExif(), CameraExif().size()) +
         PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + XmpPacketWithCreatorTool("seed"));
}

std::string RunLengths4Bmp() {
  BmpSpec spec = BmpSpec::Of(12, 6, 4, 2);
  // Sixteen 4-byte palette entries, where entry i is (i * 16, i * 8, 40, 0); entry 3, for example,
  // is (48, 24, 40, 0).
  for (int i = 0; i < 16; ++i) spec.palette += std::string{static_cast<char>(i * 16), static_cast<char>(i * 8), 40, 0};
  // The 22-byte run-length stream is held with an explicit length because it contains NULs.
  spec.pixels = std::string("\x06\x12\x00\x04\x34\x56\x00\x00\x0C\x78\x00\x02\x03\x02\x04\x9A\x00\x00\x0C\xBC\x00\x01", 22);
  return BmpFile(spec);
}

std::string AlphaV5Bmp() {
  BmpSpec spec = BmpSpec::Of(10, 6, 32, 3);
  // A 124-byte info header, so the file carries the larger header's mask fields.
  spec.headerSize = 124;
  spec.pixels = BmpRows(spec, 6);
  std::string bytes = BmpFile(spec);
  const std::string masks = std::string("\0\0\xFF\0", 4) + std::string("\0\xFF\0\0", 4) + std::string("\xFF\0\0\0", 4) +
                            std::string("\0\0\0\xFF", 4);
  // The mask fields start 40 bytes into the info header, and after the 14-byte file header that is
  // offset 54. The builder's values there are overwritten with four 4-byte masks, 16 bytes in all.
  bytes.replace(54, 16, masks);
  return bytes;
}

}  // namespace

// Throws if FreeImage cannot write a seed; the photo, BMP and profile settings below are prepared
// first because the list initialiser uses them directly.
std::vector<FuzzSeed> FuzzSeeds(const std::filesystem::path& scratch) {
  const std::string srgb = SrgbProfileBytes();
  TestPhoto turnedJpeg(FIF_JPEG, PhotoLayout::kRgb, kWidth, kHeight);
  // The only change from a plain RGB JPEG is the EXIF orientation.
  turnedJpeg.exifOrientation = 8;
  TestPhoto taggedTiff(FIF_TIFF, PhotoLayout::kRgb16, kWidth, kHeight);
  taggedTiff.xmpPacket = XmpPacketWithCreatorTool("seed");
  TestPhoto greyPng(FIF_PNG, PhotoLayout::kGrey, kWidth, kHeight);
  greyPng.iccProfile = GreyProfile(1.8);
  TestPhoto taggedPng(FIF_PNG, PhotoLayout::kRgba, kWidth, kHeight);
  taggedPng.xmpPacket = XmpPacketWithCreatorTool("seed");
  BmpSpec core = BmpSpec::Of(9, 5, 24);
  // A 12-byte header makes this the core BMP layout rather than the 40-byte info layout.
  core.headerSize = 12;
  core.pixels = BmpRows(core, 5);
  BmpSpec masks565 = BmpSpec::Of(9, 5, 16, 3);
  // Twelve bytes of channel masks for the 16-bit image, held with an explicit length because they
  // contain NULs.
  masks565.masks = std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12);
  masks565.pixels = BmpRows(masks565, 5);

  // A braced list evaluates its elements left to right, and every helper that touches
  // `scratch/seed` has read the file back before returning. No seed's bytes are therefore taken
  // from another seed's file.
  std::vector<FuzzSeed> seeds = {
      {"camera.jpg", WithSegments(SmallJpeg(kWidth, kHeight), JpegSegment(0xE1, CameraExif()) + XmpSegment()),
       PhotoKind::kJpeg},
      {"profiled.jpg",
       WithSegments(SmallJpeg(kWidth, kHeight), JpegSegment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + srgb)),
       PhotoKind::kJpeg},
      {"progressive.jpg", Saved(scratch, FIF_JPEG, JPEG_PROGRESSIVE, Gradient(FIT_BITMAP, 24)), PhotoKind::kJpeg},
      {"turned.jpg", TestPhotoBytes(scratch, turnedJpeg), PhotoKind::kJpeg},
      {"grey.jpg", TestPhotoBytes(scratch, TestPhoto(FIF_JPEG, PhotoLayout::kGrey, kWidth, kHeight)), PhotoKind::kJpeg},
      {"cmyk.jpg", JpegWithLayout(JpegColours::kCmyk, 1, 1, {}), PhotoKind::kJpeg},
      {"cmyk-profiled.jpg", JpegWithLayout(JpegColours::kCmyk, 1, 1, SmallCmykProfile()), PhotoKind::kJpeg},
      {"ycck-profiled.jpg", JpegWithLayout(JpegColours::kYcck, 2, 2, SmallCmykProfile()), PhotoKind::kJpeg},
      {"grey-profiled.jpg", JpegWithLayout(JpegColours::kGrey, 1, 1, GreyProfile(1.8)), PhotoKind::kJpeg},
      {"subsampled-422.jpg", JpegWithLayout(JpegColours::kRgb, 2, 1, {}), PhotoKind::kJpeg},
      {"tagged.png", TestPhotoBytes(scratch, taggedPng), PhotoKind::kPng},
      {"texts.png", PngFile(kWidth, kHeight, 2, TextChunks()), PhotoKind::kPng},
      {"photoshop.jpg", WithSegments(SmallJpeg(kWidth, kHeight), PhotoshopSegment()), PhotoKind::kJpeg},
      {"extended-xmp.jpg",
       WithSegments(SmallJpeg(kWidth, kHeight), ExtendedXmpSegments(XmpPacketWithCreatorTool("extended seed"))),
       PhotoKind::kJpeg},
      {"big.tif",
       BigTiffFile(kWidth, kHeight,
                   {{270, {2, std::string("seed\0", 5)}}, {700, {1, XmpPacketWithCreatorTool("seed")}}},
                   {{36867, {2, std::string("2024:05:06 07:08:09\0", 20)}}}),
       PhotoKind::kTiff},
      {"chunks.png",
       PngFile(kWidth, kHeight, 2,
               PngChunk("gAMA", std::string("\0\0\xB1\x8F", 4)) + PngChunk("pHYs", std::string("\0\0\x0B\x13\0\0\x0B\x13\x01", 9)) +
                   PngChunk("tEXt", std::string("Comment\0seed", 12))),
       PhotoKind::kPng},
      {"palette.png", TestPhotoBytes(scratch, TestPhoto(FIF_PNG, PhotoLayout::kPalette, kWidth, kHeight)), PhotoKind::kPng},
      {"interlaced.png", Saved(scratch, FIF_PNG, PNG_INTERLACED, Gradient(FIT_RGBA16, 64)), PhotoKind::kPng},
      {"grey.png", TestPhotoBytes(scratch, TestPhoto(FIF_PNG, PhotoLayout::kGrey, kWidth, kHeight)), PhotoKind::kPng},
      {"grey-profiled.png", TestPhotoBytes(scratch, greyPng), PhotoKind::kPng},
      {"tagged.tif", TestPhotoBytes(scratch, taggedTiff), PhotoKind::kTiff},
      {"strips.tif", PlainTiff(kWidth, kHeight, 3, 4).Raw(34675, 7, srgb).Build(), PhotoKind::kTiff},
      {"tiled-planes.tif", LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .bits = 16, .tiled = true,
                                                  .separate = true}),
       PhotoKind::kTiff},
      {"palette.tif", TestPhotoBytes(scratch, TestPhoto(FIF_TIFF, PhotoLayout::kPalette, kWidth, kHeight)),
       PhotoKind::kTiff},
      {"two-bit.tif", LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .samples = 1, .bits = 2,
                                             .photometric = PHOTOMETRIC_MINISWHITE, .tiled = true}),
       PhotoKind::kTiff},
      {"floats.tif", LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .bits = 32, .compression = 8}),
       PhotoKind::kTiff},
      {"ycbcr-jpeg.tif", LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .photometric = PHOTOMETRIC_YCBCR,
                                                .compression = COMPRESSION_JPEG, .rowsPerStrip = 16}),
       PhotoKind::kTiff},
      {"cmyk.tif", LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .samples = 4,
                                          .photometric = PHOTOMETRIC_SEPARATED}),
       PhotoKind::kTiff},
      {"cmyk16-alpha-profiled.tif",
       LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .samples = 5, .bits = 16,
                              .photometric = PHOTOMETRIC_SEPARATED, .alpha = true, .iccProfile = SmallCmykProfile()}),
       PhotoKind::kTiff},
      {"premultiplied.tif", LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .samples = 4, .alpha = true,
                                                   .associatedAlpha = true}),
       PhotoKind::kTiff},
      {"grey-profiled.tif",
       LibTiffBytes(scratch, {.width = kWidth, .height = kHeight, .samples = 1, .photometric = PHOTOMETRIC_MINISBLACK,
                              .iccProfile = GreyProfile(1.8)}),
       PhotoKind::kTiff},
      {"rgb.bmp", TestPhotoBytes(scratch, TestPhoto(FIF_BMP, PhotoLayout::kRgb, kWidth, kHeight)), PhotoKind::kBmp},
      {"palette.bmp", TestPhotoBytes(scratch, TestPhoto(FIF_BMP, PhotoLayout::kPalette, kWidth, kHeight)),
       PhotoKind::kBmp},
      {"rle8.bmp", Saved(scratch, FIF_BMP, BMP_SAVE_RLE, Gradient(FIT_BITMAP, 8)), PhotoKind::kBmp},
      {"rle4.bmp", RunLengths4Bmp(), PhotoKind::kBmp},
      {"masks.bmp", BmpFile(masks565), PhotoKind::kBmp},
      {"alpha-v5.bmp", AlphaV5Bmp(), PhotoKind::kBmp},
      {"core.bmp", BmpFile(core), PhotoKind::kBmp},
  };
  // Iterated by non-const reference so that each kept file's bytes can be moved into its seed
  // rather than copied.
  for (FaultFile& fault : FaultCorpus()) {
    // Files over 64 KiB are dropped entirely rather than truncated.
    if (fault.bytes.size() > kLargestSeed) continue;
    const auto* head = reinterpret_cast<const std::uint8_t*>(fault.bytes.data());
    // Only the first 16 bytes, or all of them for a shorter file, are used to recognise the
    // format.
    const auto kind = PhotoKindOfContent(std::span(head, std::min<std::size_t>(fault.bytes.size(), 16)));
    // Files of other formats are mutated as the kind their name claims.
    const std::string extension = std::filesystem::path(fault.name).extension().string();
    // Any extension other than .png, .tif or .bmp, including .tiff, falls back to JPEG.
    const PhotoKind claimed = extension == ".png"   ? PhotoKind::kPng
                              : extension == ".tif" ? PhotoKind::kTiff
                              : extension == ".bmp" ? PhotoKind::kBmp
                                                    : PhotoKind::kJpeg;
    // A kind recognised from the content takes precedence over the kind the name claims.
    seeds.push_back({fault.name, std::move(fault.bytes), kind.value_or(claimed)});
  }
  return seeds;
}

}  // namespace tarsel::test
