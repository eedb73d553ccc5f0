// The photo decoders: what they make of well-formed files (the bitmaps the
// image library made of them before), and of files whose pixels are not all
// there or whose layout the program does not read.
#include "imagefiles/photo_decoding.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <functional>
#include <string>

#include "imagefiles/image_handler.h"
#include "imagefiles/jpeg_decoding.h"
#include "test_support/crafted_photos.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::BmpSpec;
using test::PhotoLayout;
using test::TestPhoto;

// What the loader made of a file through the image library: its bitmap,
// with palettes and 16-bit 5-6-5 pixels turned into their colours (an 8-bit
// grey ramp staying grey), as it was imported.
BitmapPtr ImageLibraryBitmap(const std::filesystem::path& path, FREE_IMAGE_FORMAT format) {
  // The library's own JPEG decoding is asked for with its JPEG_ACCURATE flag; every other format
  // is loaded with no flags, so the reference is the library's plain reading of the file.
  BitmapPtr bitmap(FreeImage_Load(format, path.c_str(), format == FIF_JPEG ? JPEG_ACCURATE : 0));
  // A failed load, or a bitmap that is not FIT_BITMAP (the library's 16-bit-per-sample and float
  // types), is returned as the library made it, so deep PNGs and TIFFs are compared in those wide
  // types byte for byte.
  if (bitmap == nullptr || FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) return bitmap;
  const unsigned bits = FreeImage_GetBPP(bitmap.get());
  const bool transparent = FreeImage_IsTransparent(bitmap.get());
  // 24- and 32-bit pixels, and opaque 8-bit grey where black is 0, are taken as they are. A grey
  // PNG with a tRNS chunk counts as transparent, so it falls through and is compared at 32 bits.
  if (bits == 24 || bits == 32 || (bits == 8 && FreeImage_GetColorType(bitmap.get()) == FIC_MINISBLACK && !transparent))
    return bitmap;
  // Grey where white is 0 is grey all the same.
  if (FreeImage_GetColorType(bitmap.get()) == FIC_MINISWHITE) return BitmapPtr(FreeImage_ConvertToGreyscale(bitmap.get()));
  // Everything left (1-, 4- and 8-bit palettes, 16-bit 5-6-5 or 5-5-5 pixels, transparent grey)
  // becomes 24-bit pixels, or 32-bit ones when the library reports transparency, so palette alpha
  // survives as a fourth byte.
  return BitmapPtr(transparent ? FreeImage_ConvertTo32Bits(bitmap.get()) : FreeImage_ConvertTo24Bits(bitmap.get()));
}

// Every pixel byte of two bitmaps, row by row; the first difference.
std::string DifferenceOf(FIBITMAP* made, FIBITMAP* expected) {
  // A different type, depth or size ends the comparison at once, naming the type and bits of both
  // bitmaps, so the byte loop below only ever walks two bitmaps of the same shape.
  if (FreeImage_GetImageType(made) != FreeImage_GetImageType(expected) ||
      FreeImage_GetBPP(made) != FreeImage_GetBPP(expected) || FreeImage_GetWidth(made) != FreeImage_GetWidth(expected) ||
      FreeImage_GetHeight(made) != FreeImage_GetHeight(expected)) {
    return "kind " + std::to_string(FreeImage_GetImageType(made)) + "/" + std::to_string(FreeImage_GetBPP(made)) +
           " bits, expected " + std::to_string(FreeImage_GetImageType(expected)) + "/" +
           std::to_string(FreeImage_GetBPP(expected));
  }
  // FreeImage_GetLine counts only the bytes that hold pixels: for 37 pixels of 24 bits that is 111
  // bytes, not the 112 of the padded pitch. Padding bytes may differ without failing the test.
  const std::size_t rowBytes = FreeImage_GetLine(made);
  for (unsigned y = 0; y < FreeImage_GetHeight(made); ++y) {
    // Both bitmaps are read in FreeImage's own row order, so which end is the top never matters
    // here.
    const BYTE* a = FreeImage_GetScanLine(made, static_cast<int>(y));
    const BYTE* b = FreeImage_GetScanLine(expected, static_cast<int>(y));
    for (std::size_t i = 0; i < rowBytes; ++i) {
      if (a[i] != b[i])
        return "scan line " + std::to_string(y) + " byte " + std::to_string(i) + ": " + std::to_string(a[i]) +
               ", expected " + std::to_string(b[i]);
    }
  }
  // An empty string means every compared byte matched; the test expects exactly that string.
  return "";
}

// A BMP's description, filled in steps.
struct Spec : BmpSpec {
  // All header fields come from BmpSpec::Of. The fourth value is 3 where masks are given and 1
  // where the pixels are run lengths, the BMP compression codes for bit-field masks and for 8-bit
  // run lengths.
  Spec(std::int32_t w, std::int32_t h, std::uint16_t b, std::uint32_t c = 0) : BmpSpec(BmpSpec::Of(w, h, b, c)) {}
  // Each setter assigns through the comma operator and returns *this, so calls chain, as in
  // Spec(13, 5, 4).Palette(palette4).
  Spec& Palette(const std::string& p) { return palette = p, *this; }
  Spec& Masks(const std::string& m) { return masks = m, *this; }
  Spec& Pixels(const std::string& p) { return pixels = p, *this; }
};

// A file that does not open gives a default DecodedPhoto. A header that ReadPhotoHeader refuses
// gives a result whose failure holds the reason. DecodePhoto runs only after the header has been
// read from the same open file.
DecodedPhoto Decode(const std::filesystem::path& path, PhotoKind kind, NeededSize needed = {}) {
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return {};
  std::string reason;
  if (!ReadPhotoHeader(kind, file, reason)) {
    DecodedPhoto refused;
    refused.failure = reason;
    return refused;
  }
  return DecodePhoto(kind, file, needed);
}

// Each case writes its file, decodes it, and compares the result byte for byte and in horizontal
// resolution with ImageLibraryBitmap of the same file; format names the library's reading used as
// the reference.
TEST(PhotoDecoding, DecodersMakeWhatTheImageLibraryMadeOfWellFormedFiles) {
  test::ScratchFolder folder("decoding");
  struct Case {
    std::string name;
    PhotoKind kind;
    FREE_IMAGE_FORMAT format;
    std::function<void(const std::filesystem::path&)> write;
  };
  // Generated test photos default to 37 × 21 pixels. At 24 bits their 111-byte rows are padded, so
  // row padding is exercised in each format.
  auto photo = [](FREE_IMAGE_FORMAT format, PhotoLayout layout, int width = 37, int height = 21) {
    return [=](const std::filesystem::path& path) { test::WriteTestPhoto(path, TestPhoto(format, layout, width, height)); };
  };
  // The bitmap that make returns is saved with the library's own writer, using the given flags,
  // and then freed.
  auto saved = [](FREE_IMAGE_FORMAT format, int flags, std::function<FIBITMAP*()> make) {
    return [=](const std::filesystem::path& path) {
      FIBITMAP* bitmap = make();
      ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), flags));
      FreeImage_Unload(bitmap);
    };
  };
  // The bitmap is 29 × 11 and uses all 2^bits palette entries. Index (x + y) mod 2^bits cycles
  // through every entry along each row; at 1 bit the pixels alternate 0 and 1.
  auto paletted = [](int bits) {
    return [bits]() {
      FIBITMAP* bitmap = FreeImage_Allocate(29, 11, bits);
      RGBQUAD* palette = FreeImage_GetPalette(bitmap);
      for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i * 40), static_cast<BYTE>(255 - i * 20), static_cast<BYTE>(i * 7), 0};
      for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 29; ++x) {
          BYTE index = static_cast<BYTE>((x + y) % (1 << bits));
          FreeImage_SetPixelIndex(bitmap, x, y, &index);
        }
      }
      return bitmap;
    };
  };
  // Width and height are left to WriteLibTiff; only the sample layout is chosen here.
  auto tiff = [](int samples, int bits, int photometric, bool tiled, bool separate) {
    return [=](const std::filesystem::path& path) {
      test::WriteLibTiff(path, {.samples = samples, .bits = bits, .photometric = photometric, .tiled = tiled,
                                .separate = separate});
    };
  };
  // When no pixels are given, rows come from BmpRows. Its count is the height's magnitude, because
  // a negative height (as in top-down.bmp) only says the rows are stored top first.
  auto bmp = [](BmpSpec spec) {
    return [spec](const std::filesystem::path& path) {
      BmpSpec filled = spec;
      if (filled.pixels.empty()) filled.pixels = test::BmpRows(spec, spec.height < 0 ? -spec.height : spec.height);
      test::WriteFile(path, test::BmpFile(filled));
    };
  };
  // There are 16 four-byte entries, each ending in a 0 byte, as a 4-bit BMP's palette needs.
  std::string palette4;
  for (int i = 0; i < 16; ++i) palette4 += std::string{static_cast<char>(i * 16), static_cast<char>(i * 5), static_cast<char>(255 - i), 0};
  std::string palette8;
  for (int i = 0; i < 256; ++i) palette8 += std::string{static_cast<char>(i), static_cast<char>(i * 3), static_cast<char>(i * 7), 0};
  // The three masks are little-endian 32-bit words: red 0xF800, green 0x07E0, blue 0x001F.
  std::string masks565 = std::string("\x00\xF8\0\0", 4) + std::string("\xE0\x07\0\0", 4) + std::string("\x1F\0\0\0", 4);
  // Run lengths of 8-bit indexes: runs, an absolute run, a move, row ends.
  const std::string rle8("\x05\x01" "\x00\x03\x07\x08\x09\x00" "\x00\x00" "\x03\x02" "\x00\x02\x02\x01" "\x04\x05"
                         "\x00\x00" "\x08\x0A" "\x00\x01",
                         24);

  const Case cases[] = {
      {"rgb.jpg", PhotoKind::kJpeg, FIF_JPEG, photo(FIF_JPEG, PhotoLayout::kRgb)},
      {"grey.jpg", PhotoKind::kJpeg, FIF_JPEG, photo(FIF_JPEG, PhotoLayout::kGrey)},
      {"rgb.png", PhotoKind::kPng, FIF_PNG, photo(FIF_PNG, PhotoLayout::kRgb)},
      {"rgba.png", PhotoKind::kPng, FIF_PNG, photo(FIF_PNG, PhotoLayout::kRgba)},
      {"grey.png", PhotoKind::kPng, FIF_PNG, photo(FIF_PNG, PhotoLayout::kGrey)},
      {"palette.png", PhotoKind::kPng, FIF_PNG, photo(FIF_PNG, PhotoLayout::kPalette)},
      {"deep.png", PhotoKind::kPng, FIF_PNG, photo(FIF_PNG, PhotoLayout::kRgb16)},
      {"four-bit.png", PhotoKind::kPng, FIF_PNG, saved(FIF_PNG, 0, paletted(4))},
      {"interlaced.png", PhotoKind::kPng, FIF_PNG, saved(FIF_PNG, PNG_INTERLACED, paletted(8))},
      {"gamma.png", PhotoKind::kPng, FIF_PNG,
       [](const std::filesystem::path& path) {
         test::WriteFile(path, test::PngFile(13, 7, 2, test::PngChunk("gAMA", std::string("\0\x01\x86\xA0", 4))));
       }},
      {"transparent-grey.png", PhotoKind::kPng, FIF_PNG,
       [](const std::filesystem::path& path) {
         // With a tRNS chunk the library's bitmap counts as transparent, so the expected bitmap is
         // 32-bit and the decoder must give alpha too.
         test::WriteFile(path, test::PngFile(13, 7, 0, test::PngChunk("tRNS", std::string("\0\x2C", 2))));
       }},
      {"rgb.tif", PhotoKind::kTiff, FIF_TIFF, photo(FIF_TIFF, PhotoLayout::kRgb)},
      {"rgba.tif", PhotoKind::kTiff, FIF_TIFF, photo(FIF_TIFF, PhotoLayout::kRgba)},
      {"grey.tif", PhotoKind::kTiff, FIF_TIFF, photo(FIF_TIFF, PhotoLayout::kGrey)},
      {"palette.tif", PhotoKind::kTiff, FIF_TIFF, photo(FIF_TIFF, PhotoLayout::kPalette)},
      {"deep.tif", PhotoKind::kTiff, FIF_TIFF, photo(FIF_TIFF, PhotoLayout::kRgb16)},
      {"tiled.tif", PhotoKind::kTiff, FIF_TIFF, tiff(3, 8, PHOTOMETRIC_RGB, true, false)},
      {"planes.tif", PhotoKind::kTiff, FIF_TIFF, tiff(3, 8, PHOTOMETRIC_RGB, false, true)},
      {"white-is-zero.tif", PhotoKind::kTiff, FIF_TIFF, tiff(1, 8, PHOTOMETRIC_MINISWHITE, false, false)},
      {"deep-grey.tif", PhotoKind::kTiff, FIF_TIFF, tiff(1, 16, PHOTOMETRIC_MINISBLACK, false, false)},
      {"rgb.bmp", PhotoKind::kBmp, FIF_BMP, photo(FIF_BMP, PhotoLayout::kRgb)},
      {"palette.bmp", PhotoKind::kBmp, FIF_BMP, photo(FIF_BMP, PhotoLayout::kPalette)},
      {"one-bit.bmp", PhotoKind::kBmp, FIF_BMP, saved(FIF_BMP, 0, paletted(1))},
      {"four-bit.bmp", PhotoKind::kBmp, FIF_BMP, bmp(Spec(13, 5, 4).Palette(palette4))},
      {"core-header.bmp", PhotoKind::kBmp, FIF_BMP,
       [](const std::filesystem::path& path) {
         // A 12-byte header is the BMP core header, which has no compression or resolution fields.
         BmpSpec spec = Spec(7, 3, 24);
         spec.headerSize = 12;
         spec.pixels = test::BmpRows(spec, 3);
         test::WriteFile(path, test::BmpFile(spec));
       }},
      {"top-down.bmp", PhotoKind::kBmp, FIF_BMP, bmp(Spec(9, -6, 24))},
      {"five-six-five.bmp", PhotoKind::kBmp, FIF_BMP, bmp(Spec(9, 6, 16, 3).Masks(masks565))},
      {"five-five-five.bmp", PhotoKind::kBmp, FIF_BMP, bmp(Spec(9, 6, 16))},
      {"run-lengths.bmp", PhotoKind::kBmp, FIF_BMP, bmp(Spec(10, 4, 8, 1).Palette(palette8).Pixels(rle8))},
  };
  // All cases write into one folder, each under its own name, so a case never reads another case's
  // file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / c.name;
    c.write(path);
    const DecodedPhoto decoded = Decode(path, c.kind);
    // ASSERT_NE ends the whole test at the first case that fails to decode; the SCOPED_TRACE above
    // names that case.
    ASSERT_NE(decoded.bitmap, nullptr) << decoded.failure;
    EXPECT_EQ(decoded.damage, "");
    const BitmapPtr expected = ImageLibraryBitmap(path, c.format);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(DifferenceOf(decoded.bitmap.get(), expected.get()), "");
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(decoded.bitmap.get()), FreeImage_GetDotsPerMeterX(expected.get()));
  }
}

// Strips and tiles, samples interleaved or in planes, of every sample size:
// each pixel holds the samples written, in the bitmap's own order.
TEST(PhotoDecoding, TiffStripsAndTilesOfEveryArrangementGiveTheWrittenSamples) {
  // Each case rewrites layout.tif in this folder before decoding it.
  test::ScratchFolder folder("tiff-layouts");
  struct Case {
    const char* name;
    int samples, bits, photometric;
    bool tiled, separate;
  };
  const Case cases[] = {
      {"tiled rgb", 3, 8, PHOTOMETRIC_RGB, true, false},
      {"tiled rgb planes", 3, 8, PHOTOMETRIC_RGB, true, true},
      {"16-bit rgb planes", 3, 16, PHOTOMETRIC_RGB, false, true},
      {"16-bit tiled rgb planes", 3, 16, PHOTOMETRIC_RGB, true, true},
      {"rgba planes", 4, 8, PHOTOMETRIC_RGB, false, true},
      {"2-bit grey tiles", 1, 2, PHOTOMETRIC_MINISBLACK, true, false},
      {"4-bit grey", 1, 4, PHOTOMETRIC_MINISBLACK, false, false},
      {"white-is-zero tiles", 1, 8, PHOTOMETRIC_MINISWHITE, true, false},
  };
  constexpr int kWidth = 37, kHeight = 21;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / "layout.tif";
    // Alpha is marked only for the four-sample case, which is the RGBA one.
    test::WriteLibTiff(path, {.width = kWidth,
                              .height = kHeight,
                              .samples = c.samples,
                              .bits = c.bits,
                              .photometric = c.photometric,
                              .tiled = c.tiled,
                              .separate = c.separate,
                              .alpha = c.samples == 4});
    const DecodedPhoto decoded = Decode(path, PhotoKind::kTiff);
    ASSERT_NE(decoded.bitmap, nullptr) << decoded.failure;
    EXPECT_EQ(decoded.damage, "");
    FIBITMAP* bitmap = decoded.bitmap.get();
    // The test needs the decoded bitmap to hold whole bytes per sample. The 2- and 4-bit grey
    // cases are checked as one byte per pixel, and 16-bit ones as two bytes per sample.
    const int bytesPerPixel = static_cast<int>(FreeImage_GetBPP(bitmap) / 8);
    for (int y = 0; y < kHeight; ++y) {
      // FreeImage stores the bottom row first, so file row y is scan line kHeight − 1 − y.
      const BYTE* row = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x) {
        const BYTE* pixel = row + x * bytesPerPixel;
        for (int s = 0; s < c.samples; ++s) {
          const std::uint32_t written = test::LibTiffSample(x, y, s);
          std::uint32_t expected = 0, got = 0;
          if (c.bits == 16) {
            // The check takes a 16-bit sample to be the written value times 97, kept to 16 bits.
            // For example, 1000 gives 97000, stored as 97000 − 65536 = 31464.
            expected = static_cast<std::uint16_t>(written * 97);
            std::uint16_t sample = 0;
            std::memcpy(&sample, pixel + 2 * s, 2);
            got = sample;
          } else if (c.samples == 1) {
            // Low-bit grey is scaled up to 255. At 2 bits the maximum is 3, so 2 becomes 2 × 255 /
            // 3 = 170, and white-is-zero makes that 85.
            const std::uint32_t maximum = (1u << c.bits) - 1;
            expected = (written & maximum) * 255 / maximum;
            if (c.photometric == PHOTOMETRIC_MINISWHITE) expected = 255 - expected;
            got = pixel[0];
          } else {
            expected = written & 0xFF;
            // Eight-bit colour pixels are stored B, G, R, A. Sample 0 (red) is byte 2, green is
            // byte 1, blue is byte 0, and alpha stays at byte 3.
            got = pixel[s == 3 ? 3 : 2 - s];  // B, G, R, A
          }
          // The first wrong sample ends the test, with its position in the message.
          ASSERT_EQ(got, expected) << "pixel " << x << "," << y << " sample " << s;
        }
      }
    }
  }
}

// The cases agree with taking the largest of 8, 4, 2 and 1 whose rounded-up reduction still covers
// both needed sides. For 1001 wide and 127 needed: 8 gives 126, too few, and 4 gives 251, so 4. A
// needed size of 0 × 0 gives 1, the photo whole.
TEST(JpegReductionFor, DividesAsFarAsTheNeededSizeAllows) {
  struct Case {
    std::int64_t width, height;
    NeededSize needed;
    int denominator;
  };
  const Case cases[] = {
      {6000, 4000, {198, 132}, 8},   // a batch-strip thumbnail of a 24-megapixel photo
      {6000, 4000, {0, 0}, 1},       // the photo itself
      {1001, 667, {126, 84}, 8},     // sides rounded up: 125.1 and 83.4 hold them
      {1001, 667, {127, 84}, 4},
      {256, 128, {64, 32}, 4},
      {256, 128, {65, 32}, 2},
      {256, 128, {128, 64}, 2},      // half the photo
      {256, 128, {129, 64}, 1},      // more than half
      {256, 128, {512, 256}, 1},     // an enlargement
      {5, 3, {1, 1}, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JpegReductionFor(c.width, c.height, c.needed), c.denominator)
        << c.width << "x" << c.height << " for " << c.needed.width << "x" << c.needed.height;
  }
}

// A thumbnail's JPEG comes reduced, with the colours where they were; other
// kinds come whole.
TEST(PhotoDecoding, ReducedJpegsKeepTheirPicture) {
  test::ScratchFolder folder("reduced");
  test::WriteTestPhoto(folder / "photo.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 256, 128));
  test::WriteTestPhoto(folder / "photo.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb, 256, 128));
  // A 256 × 128 photo with 60 × 30 needed: an eighth would be 32 × 16, too small, so a quarter
  // gives the 64 × 32 asserted below.
  const DecodedPhoto reduced = Decode(folder / "photo.jpg", PhotoKind::kJpeg, {60, 30});
  ASSERT_NE(reduced.bitmap, nullptr) << reduced.failure;
  FIBITMAP* bitmap = reduced.bitmap.get();
  ASSERT_EQ(FreeImage_GetWidth(bitmap), 64u);
  ASSERT_EQ(FreeImage_GetHeight(bitmap), 32u);
  EXPECT_EQ(reduced.damage, "");
  // Each point lies 4 pixels in from a corner, well inside one quadrant, away from the edges where
  // JPEG smears colours together. A tolerance of 8 levels is allowed for compression.
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{60, 4}, std::pair{4, 28}, std::pair{60, 28}}) {
    // Pixels are 3 bytes each, and rows are counted from the bottom, so y is turned over with 31 −
    // y.
    const BYTE* pixel = FreeImage_GetScanLine(bitmap, 31 - y) + 3 * x;
    const test::Rgb8 expected = test::QuadrantColour(x, y, 64, 32);
    EXPECT_NEAR(pixel[FI_RGBA_RED], expected.r, 8) << x << "," << y;
    EXPECT_NEAR(pixel[FI_RGBA_GREEN], expected.g, 8) << x << "," << y;
    EXPECT_NEAR(pixel[FI_RGBA_BLUE], expected.b, 8) << x << "," << y;
  }
  // A PNG given the same needed size still comes back at its full 256 pixels of width.
  const DecodedPhoto whole = Decode(folder / "photo.png", PhotoKind::kPng, {60, 30});
  ASSERT_NE(whole.bitmap, nullptr) << whole.failure;
  EXPECT_EQ(FreeImage_GetWidth(whole.bitmap.get()), 256u);
}

}  // namespace
}  // namespace tarsel
