/*
 * Tests for the save path: choosing a bitmap kind and flags for each format, working out a JPEG's
 * chroma sampling, the EXIF orientation turns, and turning the handler's float output into
 * FreeImage bitmaps with clamping, truncation and the right row order. The fixture tests then load
 * a photo, save it and read the copy back, checking metadata, resolution, depth, alpha,
 * orientation and what happens when a write fails or is abandoned. The handler keeps state from
 * its last load, so tests that save several photos call ReleaseAll between them. SaveCopy also
 * checks each save's warning against expectedWarning, which is empty unless a test sets it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "imagefiles/bitmap_writing.h"
#include "imagefiles/exif_orientation.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/save_format.h"
#include "imagefiles/save_preparation_fixture.h"
#include "test_support/crafted_photos.h"
#include "test_support/exiftool.h"
#include "test_support/file_size_limit.h"
#include "test_support/jpeg_files.h"
#include "test_support/photo_round_trip.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

// Each row pairs a format, the photo's bits per pixel and the keep-alpha choice with the bitmap
// kind expected. For example, PNG at 48 bits gives kBgra8, JPEG gives kBgr8 even when alpha is
// kept, BMP follows keepAlpha, and TIFF at 24 or 64 bits goes to 16 bits per channel. Flags are
// asked for at 4:4:4, so the JPEG row expects JPEG_SUBSAMPLING_444.
TEST(SaveFormat, BitmapKindAndFlagsByFormat) {
  struct Case {
    FREE_IMAGE_FORMAT format;
    int photoBits;
    bool keepAlpha;
    SaveBitmapKind kind;
    int flags;
  } cases[] = {
      {FIF_PNG, 48, false, SaveBitmapKind::kBgra8, 0},
      // An 8-bit grey photo stays at 8 bits per channel, with alpha only when kept.
      {FIF_TIFF, 8, true, SaveBitmapKind::kBgra8, TIFF_LZW},
      {FIF_TIFF, 8, false, SaveBitmapKind::kBgr8, TIFF_LZW},
      // An 8-bit RGB photo counts 24 bits per pixel: saved with 16 bits per channel.
      {FIF_TIFF, 24, false, SaveBitmapKind::kRgb16, TIFF_LZW},
      {FIF_TIFF, 64, true, SaveBitmapKind::kRgba16, TIFF_LZW},
      {FIF_JPEG, 32, true, SaveBitmapKind::kBgr8, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444},
      {FIF_BMP, 32, true, SaveBitmapKind::kBgra8, 0},
      {FIF_BMP, 32, false, SaveBitmapKind::kBgr8, 0},
      {FIF_WEBP, 24, false, SaveBitmapKind::kBgr8, WEBP_LOSSLESS},
  };
  // The format and depth are streamed so a failing row can be told apart from the others.
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseSaveBitmapKind(c.format, c.photoBits, c.keepAlpha), c.kind) << c.format << " " << c.photoBits;
    EXPECT_EQ(SaveFlagsFor(c.format, ChromaSampling::k444), c.flags) << c.format;
  }
}

// A JPEG copy stores its colour as finely as its photo did, never more
// coarsely: the sampling of the photo's frame, or the nearest finer kind
// the writer knows.
TEST(SaveFormat, ChromaSamplingOfTheFrameAndItsFlags) {
  struct Case {
    const char* name;
    int factors[6];  // luma h, v, then each chroma component's
    ChromaSampling sampling;
    int flag;
  } cases[] = {
      {"4:4:4", {1, 1, 1, 1, 1, 1}, ChromaSampling::k444, JPEG_SUBSAMPLING_444},
      {"4:2:2", {2, 1, 1, 1, 1, 1}, ChromaSampling::k422, JPEG_SUBSAMPLING_422},
      {"4:2:0", {2, 2, 1, 1, 1, 1}, ChromaSampling::k420, JPEG_SUBSAMPLING_420},
      {"4:1:1", {4, 1, 1, 1, 1, 1}, ChromaSampling::k411, JPEG_SUBSAMPLING_411},
      {"4:4:0, which the writer does not know", {1, 2, 1, 1, 1, 1}, ChromaSampling::k444, JPEG_SUBSAMPLING_444},
      {"4:1:0", {4, 2, 1, 1, 1, 1}, ChromaSampling::k420, JPEG_SUBSAMPLING_420},
      {"2 × 2 luma against 2 × 1 chroma", {2, 2, 2, 1, 2, 1}, ChromaSampling::k444, JPEG_SUBSAMPLING_444},
      {"one chroma finer than the other", {2, 2, 1, 1, 2, 2}, ChromaSampling::k444, JPEG_SUBSAMPLING_444},
      {"3 × 1 against 2 × 1, no whole ratio", {3, 1, 2, 1, 2, 1}, ChromaSampling::k444, JPEG_SUBSAMPLING_444},
      {"chroma finer than luma", {1, 1, 2, 2, 2, 2}, ChromaSampling::k444, JPEG_SUBSAMPLING_444},
  };
  // Each factor set gets three checks: the sampling derived, JPEG flags equal to
  // JPEG_QUALITYSUPERB plus that sampling's flag, and decoding those flags giving the same
  // sampling back, so written and read flags agree.
  for (const Case& c : cases) {
    const int* f = c.factors;
    const ChromaSampling sampling = ChromaSamplingOfFactors(f[0], f[1], f[2], f[3], f[4], f[5]);
    EXPECT_EQ(sampling, c.sampling) << c.name;
    EXPECT_EQ(SaveFlagsFor(FIF_JPEG, sampling), JPEG_QUALITYSUPERB | c.flag) << c.name;
    EXPECT_EQ(ChromaSamplingOfFlags(SaveFlagsFor(FIF_JPEG, sampling)), sampling) << c.name;
  }
  EXPECT_EQ(ChromaSamplingOfFlags(JPEG_QUALITYSUPERB), ChromaSampling::k420);  // the writer's default
  // A non-JPEG format takes no sampling flags, whatever sampling is passed.
  EXPECT_EQ(SaveFlagsFor(FIF_PNG, ChromaSampling::k420), 0);
}

// A 3 × 2 bitmap whose pixels are numbered 0..5 in the blue byte, top row
// first as the picture is seen.
BitmapPtr NumberedBitmap() {
  // FreeImage keeps rows bottom first, so picture row y goes to scanline 1 - y. For example,
  // number 0 lands in scanline 1, the top row as seen.
  BitmapPtr bitmap(FreeImage_Allocate(3, 2, 24));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      FreeImage_GetScanLine(bitmap.get(), 1 - y)[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(y * 3 + x);
  return bitmap;
}

// Uses the same flip for any height, which matters after the turns that leave the bitmap 2 wide
// and 3 high.
int NumberAt(FIBITMAP* bitmap, int x, int y) {
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  return FreeImage_GetScanLine(bitmap, height - 1 - y)[x * 3 + FI_RGBA_BLUE];
}

TEST(ExifOrientation, TurnsMatchTheExifDefinitionAndUndoThemselves) {
  // For each of the eight EXIF orientations, turning upright must put at every upright point the
  // stored pixel that test::StoredPointOf names. StoredOrientationTurn must then undo the turn.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    BitmapPtr bitmap = NumberedBitmap();
    ASSERT_TRUE(ApplyPictureTurn(bitmap, UprightTurn(orientation)));
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
    const int h = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
    // Each turn keeps all six pixels, whether the result is 3 × 2 or 2 × 3.
    ASSERT_EQ(w * h, 6);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto [sx, sy] = test::StoredPointOf(orientation, x, y, 3, 2);
        EXPECT_EQ(NumberAt(bitmap.get(), x, y), sy * 3 + sx) << x << "," << y;
      }
    }
    // Undoing the turn must restore the stored 3 × 2 layout, with 0..5 back in reading order.
    ASSERT_TRUE(ApplyPictureTurn(bitmap, StoredOrientationTurn(orientation)));
    ASSERT_EQ(FreeImage_GetWidth(bitmap.get()), 3u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(NumberAt(bitmap.get(), i % 3, i / 3), i);
  }
  // An orientation outside 1..8 yields a default PictureTurn.
  EXPECT_EQ(StoredOrientationTurn(9), PictureTurn{});
}

TEST_F(SavePreparation, SamplesAreTruncatedAndClampedForEveryBitmapKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case gives a target, the photo's bits, keepAlpha and the bitmap depth expected. For
  // example, an 8-bit grey TIFF gives 24 bits, or 32 with alpha, and a 24-bit TIFF gives 48, or 64
  // with alpha.
  struct Case {
    const char* target;
    int photoBits;
    bool keepAlpha;
    int bits;
  } cases[] = {{"a.jpg", 24, false, 24}, {"a.bmp", 24, true, 32},   {"a.png", 24, true, 32},
               {"a.tif", 8, false, 24},  {"a.tif", 8, true, 32},   {"a.tif", 24, false, 48},
               {"a.tif", 24, true, 64}, {"a.bmp", 24, false, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.bits));
    // No file is loaded here, so the photo's depth, which PrepareForSaving uses to pick the TIFF
    // kind, is set on the handler directly.
    handler.bitsPerPixel = c.photoBits;
    // Odd width: 24- and 48-bit rows are padded in the bitmap.
    FillOutput(3, 2, {0.5f, -0.25f, 1.5f, 0.5f});
    // data[0] is the first channel of the first float pixel. The checks below find it in scanline
    // 1, the top row of the FreeImage bitmap.
    handler.output->data[0] = nan;  // top-left red
    ASSERT_TRUE(handler.PrepareForSaving(c.target, c.keepAlpha, message)) << message;
    FIBITMAP* bitmap = handler.outputBitmap.get();
    ASSERT_EQ(static_cast<int>(FreeImage_GetBPP(bitmap)), c.bits);
    // Each scanline is fetched on its own, so the padding at the end of rows cannot shift what is
    // read.
    const BYTE* top = FreeImage_GetScanLine(bitmap, 1);
    const BYTE* bottom = FreeImage_GetScanLine(bitmap, 0);
    // For 8-bit kinds: red 0.5 × 255 = 127.5 truncates to 127, green -0.25 clamps to 0 and blue
    // 1.5 clamps to 255. An offset of 2 * size is the third pixel of the bottom row.
    if (c.bits <= 32) {
      const int size = c.bits / 8;
      EXPECT_EQ(top[FI_RGBA_RED], 0);  // NaN
      EXPECT_EQ(bottom[2 * size + FI_RGBA_RED], 127);
      EXPECT_EQ(bottom[2 * size + FI_RGBA_GREEN], 0);
      EXPECT_EQ(bottom[2 * size + FI_RGBA_BLUE], 255);
      if (size == 4) {
        // Alpha 0.5 gives 127 when kept; otherwise the pixel is written fully opaque.
        EXPECT_EQ(bottom[2 * size + FI_RGBA_ALPHA], c.keepAlpha ? 127 : 255);
      }
    } else {
      // The 16-bit kinds hold words in red, green, blue order. Skipping 2 * bits / 16 words passes
      // two pixels: 6 words at 48 bits, 8 at 64. Here 0.5 × 65535 = 32767.5 truncates to 32767.
      const auto* topWords = reinterpret_cast<const std::uint16_t*>(top);
      const auto* words = reinterpret_cast<const std::uint16_t*>(bottom) + 2 * c.bits / 16;
      EXPECT_EQ(topWords[0], 0);
      EXPECT_EQ(words[0], 32767);
      EXPECT_EQ(words[1], 0);
      EXPECT_EQ(words[2], 65535);
      if (c.bits == 64) {
        EXPECT_EQ(words[3], 32767);
      }
    }
    // The bitmap is unloaded before the next case prepares a new one.
    handler.UnloadOutputBitmap();
  }
}

TEST_F(SavePreparation, RowsStayUpright) {
  ASSERT_TRUE(handler.output.Allocate(1, 2, 4));
  const float rows[8] = {1, 0, 0, 1, 0, 0, 1, 1};  // red above blue
  std::copy(rows, rows + 8, handler.output->data);
  // Both the JPEG and the PNG bitmap must keep the first float row in scanline 1, the top.
  for (const char* target : {"a.jpg", "a.png"}) {
    ASSERT_TRUE(handler.PrepareForSaving(target, false, message)) << target;
    EXPECT_EQ(FreeImage_GetScanLine(handler.outputBitmap.get(), 1)[FI_RGBA_RED], 255) << target;
    EXPECT_EQ(FreeImage_GetScanLine(handler.outputBitmap.get(), 0)[FI_RGBA_BLUE], 255) << target;
  }
}

TEST_F(SavePreparation, RefusesMissingImagesAndFormatsItCannotWrite) {
  // With no output allocated, the handler refuses before looking at the format, with its own
  // message.
  EXPECT_FALSE(handler.PrepareForSaving("a.jpg", false, message));
  EXPECT_EQ(message, "Image data not allocated\n");
  FillOutput(4, 4, {0.2f, 0.2f, 0.2f, 1.0f});
  // An unknown extension, no extension at all and GIF all get the same refusal, and none leaves a
  // bitmap behind.
  for (const char* target : {"a.xyz", "noextension", "a.gif"}) {
    message.clear();
    EXPECT_FALSE(handler.PrepareForSaving(target, false, message)) << target;
    EXPECT_EQ(message, "Format is not supported") << target;
    EXPECT_EQ(handler.outputBitmap, nullptr);
  }
}

TEST_F(SavePreparation, JpegKeepsExifXmpProfileAndThumbnail) {
  TestPhoto photo;
  photo.exifOrientation = 1;
  photo.iccProfile = test::AdobeRgbProfile();
  photo.xmpPacket = test::XmpPacketWithCreatorTool("Camera X");
  // RoundTrip writes the photo, loads it into the handler, saves a copy and reads that copy back.
  const test::SavedPhoto saved = RoundTrip("meta.jpg", photo, "meta_out.jpg");
  EXPECT_EQ(saved.exifOrientation, 1);
  EXPECT_NE(saved.xmpPacket.find("Camera X"), std::string::npos);
  EXPECT_EQ(saved.iccProfile, photo.iccProfile);
  EXPECT_TRUE(saved.hasThumbnail);
  EXPECT_EQ(handler.output->data, nullptr);  // freed once the bitmap was finished
}

TEST_F(SavePreparation, TheResolutionOutlivesTheDecodedBitmap) {
  // The horizontal and vertical resolutions differ, so a swap between the two would show.
  FIBITMAP* bitmap = FreeImage_Allocate(32, 16, 24);
  FreeImage_SetDotsPerMeterX(bitmap, 11811);  // 300 dpi
  FreeImage_SetDotsPerMeterY(bitmap, 5906);   // 150 dpi
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, (folder / "dpi.png").c_str(), 0));
  FreeImage_Unload(bitmap);
  // The PNG is copied to JPEG; both resolutions must reach the copy unchanged.
  SaveCopy("dpi.png", "dpi_out.jpg");
  EXPECT_EQ(handler.sourceBitmap, nullptr);  // the photo lives on in its floats alone
  FIBITMAP* saved = FreeImage_Load(FIF_JPEG, (folder / "dpi_out.jpg").c_str(), 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(saved), 11811u);
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(saved), 5906u);
  FreeImage_Unload(saved);
}

// One photo's copy depends on that photo alone: a BMP that only the plain
// reader takes saves with the same depth and resolution on its own and in a
// run after a 16-bit photo.
TEST_F(SavePreparation, ABarePlainBmpSavesAlikeWhateverPhotoCameBefore) {
  test::BmpSpec spec = test::BmpSpec::Of(8, 4, 24);
  spec.headerSize = 64;  // of no kind the BMP decoder knows
  spec.pixels = test::BmpRows(spec, 4);
  std::string bytes = test::BmpFile(spec);
  // Bytes 38 to 45 lie just after the 14-byte file header and 24 bytes into the info header. They
  // are its horizontal and vertical pixels-per-metre fields, both set here.
  bytes.replace(38, 8, test::LittleEndian(11811, 4) + test::LittleEndian(11811, 4));  // 300 dpi
  test::WriteFile(folder / "bare.bmp", bytes);
  // A 16-bit TIFF is loaded between the two BMP saves. Any depth or resolution it left in the
  // handler would then show in the second BMP copy.
  test::WriteTestPhoto(folder / "deep.tif", TestPhoto(FIF_TIFF, PhotoLayout::kRgb16));
  // Returns 0 when the copy cannot be loaded, so a missing file fails the checks below instead of
  // crashing.
  auto savedDotsPerMeter = [this](const std::string& name) {
    FIBITMAP* saved = FreeImage_Load(FIF_TIFF, (folder / name).c_str(), 0);
    const unsigned dots = saved != nullptr ? FreeImage_GetDotsPerMeterX(saved) : 0;
    if (saved != nullptr) FreeImage_Unload(saved);
    return dots;
  };

  const test::SavedPhoto alone = SaveCopy("bare.bmp", "alone.tif");
  // The handler is released between photos, so each SaveCopy starts from a fresh load.
  handler.ReleaseAll();
  SaveCopy("deep.tif", "deep_out.tif");
  handler.ReleaseAll();
  const test::SavedPhoto afterDeep = SaveCopy("bare.bmp", "after.tif");
  // An 8-bit RGB picture, as a decoded one would be: 16 bits per channel in a TIFF.
  EXPECT_EQ(alone.bitsPerPixel, 48);
  // The BMP copied after the deep TIFF must match the one copied on its own.
  EXPECT_EQ(afterDeep.bitsPerPixel, 48);
  EXPECT_EQ(savedDotsPerMeter("alone.tif"), 11811u);
  EXPECT_EQ(savedDotsPerMeter("after.tif"), 11811u);
}

// A JPEG copy stores its colour as finely as the photo it was made from:
// a JPEG's own chroma sampling (or the nearest finer one the writer knows),
// every pixel's colour for a photo of another format.
TEST_F(SavePreparation, JpegCopiesKeepThePhotosChromaSampling) {
  // In the RGB samples, red follows x and green follows y, with blue fixed. The grey samples have
  // one component, and the inks have four for CMYK and YCCK.
  const test::JpegSamples rgb = [](int x, int y, std::uint8_t* s) {
    s[0] = static_cast<std::uint8_t>(x * 4), s[1] = static_cast<std::uint8_t>(y * 8), s[2] = 90;
  };
  const test::JpegSamples grey = [](int x, int y, std::uint8_t* s) { s[0] = static_cast<std::uint8_t>(x * 2 + y * 3); };
  const test::JpegSamples inks = [](int x, int y, std::uint8_t* s) {
    s[0] = static_cast<std::uint8_t>(255 - x * 3), s[1] = static_cast<std::uint8_t>(255 - y * 5);
    s[2] = 200, s[3] = 250;
  };
  // Sets only the colour model and the luma sampling factors of the layout.
  auto jpeg = [](test::JpegColours colours, int h, int v) {
    test::JpegLayout layout;
    layout.colours = colours;
    layout.lumaH = h, layout.lumaV = v;
    return layout;
  };
  struct Case {
    const char* name;
    test::JpegLayout layout;
    std::pair<int, int> copyLuma;  // the copy's luma factors against its chroma's 1 × 1
  } cases[] = {
      {"4:4:4", jpeg(test::JpegColours::kRgb, 1, 1), {1, 1}},
      {"4:2:2", jpeg(test::JpegColours::kRgb, 2, 1), {2, 1}},
      {"4:2:0", jpeg(test::JpegColours::kRgb, 2, 2), {2, 2}},
      {"4:1:1", jpeg(test::JpegColours::kRgb, 4, 1), {4, 1}},
      {"4:4:0", jpeg(test::JpegColours::kRgb, 1, 2), {1, 1}},
      {"grey", jpeg(test::JpegColours::kGrey, 1, 1), {1, 1}},
      {"YCCK 4:2:0", jpeg(test::JpegColours::kYcck, 2, 2), {2, 2}},
      {"CMYK", jpeg(test::JpegColours::kCmyk, 1, 1), {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // CMYK and YCCK sources take the four-component inks, grey the one-component samples, and the
    // rest RGB.
    const bool inked = c.layout.colours == test::JpegColours::kCmyk || c.layout.colours == test::JpegColours::kYcck;
    const test::JpegSamples& samples = inked ? inks : c.layout.colours == test::JpegColours::kGrey ? grey : rgb;
    test::WriteFile(folder / "sampled.jpg", test::JpegFile(c.layout, samples));
    SaveCopy("sampled.jpg", "sampled_out.jpg");
    handler.ReleaseAll();
    // Every copy, grey and four-component sources included, has three components with chroma at 1
    // × 1. The luma factors carry the sampling: 4:1:1 comes out 4 × 1, and 4:4:0 comes out 1 × 1
    // because the writer has no 4:4:0.
    const auto factors = test::JpegSamplingFactors(test::ReadFile(folder / "sampled_out.jpg"));
    ASSERT_EQ(factors.size(), 3u);
    EXPECT_EQ(factors[0], c.copyLuma);
    EXPECT_EQ(factors[1], std::pair(1, 1));
    EXPECT_EQ(factors[2], std::pair(1, 1));
  }
  // Copies of PNG, TIFF and BMP photos keep every pixel's colour, so their luma factors must be 1
  // × 1.
  for (FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_TIFF, FIF_BMP}) {
    SCOPED_TRACE(format);
    RoundTrip(format == FIF_PNG ? "photo.png" : format == FIF_TIFF ? "photo.tif" : "photo.bmp",
              TestPhoto(format, PhotoLayout::kRgb), "photo_out.jpg");
    handler.ReleaseAll();
    EXPECT_EQ(test::JpegSamplingFactors(test::ReadFile(folder / "photo_out.jpg"))[0], std::pair(1, 1));
  }
}

// A photo whose colour changes from pixel to pixel (a saturated edge, a
// pattern in blue cloth) comes back with that detail from its 4:4:4 copy.
TEST_F(SavePreparation, FineColourDetailSurvivesAJpegCopy) {
  test::JpegLayout layout;
  const auto stripes = [](int x, int y, std::uint8_t* s) {
    // The colour flips at every pixel across, and the pattern shifts by one pixel every four rows.
    // Any chroma subsampling would blur red into blue and push the difference past the bound.
    const bool red = (x + y / 4) % 2 == 0;
    s[0] = red ? 220 : 30, s[1] = red ? 30 : 40, s[2] = red ? 40 : 230;
  };
  const std::string photo = test::JpegFile(layout, stripes);
  test::WriteFile(folder / "stripes.jpg", photo);
  SaveCopy("stripes.jpg", "stripes_out.jpg");
  int components = 0;
  // The first decode fills in components, and the same variable is passed to the second.
  const std::vector<std::uint8_t> before = test::JpegDecodedSamples(photo, components);
  const std::vector<std::uint8_t> after =
      test::JpegDecodedSamples(test::ReadFile(folder / "stripes_out.jpg"), components);
  ASSERT_EQ(before.size(), after.size());
  int worst = 0;
  // The largest absolute difference of any sample over the whole picture must stay within 4
  // levels.
  for (std::size_t i = 0; i < before.size(); ++i) worst = std::max(worst, std::abs(before[i] - after[i]));
  EXPECT_LE(worst, 4) << "largest difference in levels";
}

// A BMP whose pixels carry alpha (its header's masks say which bits) is
// saved with that alpha, in a header that says so to other readers too.
TEST_F(SavePreparation, BmpWithAlphaIsSavedWithItsAlpha) {
  // A 4 × 2 picture at 32 bits per pixel, with a 124-byte header, the size the copy's header is
  // checked for below.
  test::BmpSpec spec = test::BmpSpec::Of(4, 2, 32, 3);
  spec.headerSize = 124;
  // B, G, R, A of each pixel, the bottom row first.
  const std::uint8_t pixels[8][4] = {{10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 0},   {200, 100, 0, 64},
                                     {1, 2, 3, 4},      {5, 6, 7, 250},    {9, 99, 199, 99}, {255, 255, 255, 255}};
  for (const auto& pixel : pixels) spec.pixels.append(reinterpret_cast<const char*>(pixel), 4);
  std::string bytes = test::BmpFile(spec);
  // Bytes 54 onward follow the 40-byte core of the info header and hold the red, green, blue and
  // alpha masks. Here they put alpha in the top byte of each pixel.
  bytes.replace(54, 16, test::LittleEndian(0x00FF0000, 4) + test::LittleEndian(0x0000FF00, 4) +
                            test::LittleEndian(0x000000FF, 4) + test::LittleEndian(0xFF000000, 4));
  test::WriteFile(folder / "alpha.bmp", bytes);

  bool errorFlag = false;
  std::string warning;
  ASSERT_TRUE(handler.LoadFile(folder / "alpha.bmp", nullptr, true, errorFlag, message)) << message;
  ASSERT_TRUE(test::SaveLoadedPhoto(handler, folder / "alpha_out.bmp", true, warning, message)) << message;
  handler.ReleaseAll();
  // (The image library reads no header but the plain one.)
  const std::string written = test::ReadFile(folder / "alpha_out.bmp");
  // The expected size is the 14-byte file header, the 124-byte header and eight 4-byte pixels,
  // with no palette or gap.
  ASSERT_EQ(written.size(), 14u + 124u + 8u * 4u);
  EXPECT_EQ(written.substr(14, 4), test::LittleEndian(124, 4));  // the version 5 header
  // Bits per pixel lie at offset 28, the compression field at 30, and the alpha mask at 66 (54 +
  // 12).
  EXPECT_EQ(written.substr(28, 2), test::LittleEndian(32, 2));
  EXPECT_EQ(written.substr(30, 4), test::LittleEndian(3, 4));  // with bit masks
  EXPECT_EQ(written.substr(66, 4), test::LittleEndian(0xFF000000, 4));
  // Every pixel as the photo had it, read back by the program itself.
  ASSERT_TRUE(handler.LoadFile(folder / "alpha_out.bmp", nullptr, true, errorFlag, message)) << message;
  // The copy must load back with four channels, alpha included.
  ASSERT_EQ(handler.image.channels, 4);
  for (int i = 0; i < 8; ++i) {
    // image.data is top row first, with four floats per pixel. File pixel i lies in row i / 4 from
    // the bottom, so in image row 1 - i / 4; for example, i = 5 is image pixel (1, 0).
    const float* value = handler.image.data + ((1 - i / 4) * 4 + i % 4) * 4;  // bottom row first in the file
    // File pixels are B, G, R, A, while image channels are R, G, B, A, hence 2 - k for the
    // colours. For i = 5 this expects red 7, green 6, blue 5 and alpha 250.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::lround(value[k] * 255), pixels[i][k == 3 ? 3 : 2 - k]) << i << "," << k;
  }
}

TEST_F(SavePreparation, EveryOrientationRoundTripsInJpegAndTiff) {
  for (FREE_IMAGE_FORMAT format : {FIF_JPEG, FIF_TIFF}) {
    // JPEG and TIFF copies must keep the stored layout, the orientation tag and the profile for
    // all eight orientations.
    for (int orientation = 1; orientation <= 8; ++orientation) {
      TestPhoto photo(format);
      SCOPED_TRACE("format " + std::to_string(format) + ", orientation " + std::to_string(orientation));
      photo.exifOrientation = orientation;
      photo.iccProfile = test::AdobeRgbProfile();
      // Each format and orientation gets its own source name, and its own output name with it.
      const std::string name = 'o' + std::to_string(orientation) + (format == FIF_JPEG ? ".jpg" : ".tif");
      const test::SavedPhoto saved = RoundTrip(name, photo, "out_" + name);
      // The file holds the picture as it was stored, with its tag and profile.
      EXPECT_EQ(saved.width, photo.width);
      EXPECT_EQ(saved.height, photo.height);
      EXPECT_EQ(saved.exifOrientation, orientation);
      EXPECT_EQ(saved.iccProfile, photo.iccProfile);
      // q picks a stored corner: q % 2 gives the right column and q >= 2 the bottom row. A
      // tolerance of 8 allows for JPEG loss.
      for (int q = 0; q < 4; ++q) {
        const test::Rgb8 expected = test::QuadrantColour(q % 2 ? photo.width - 1 : 0, q < 2 ? 0 : photo.height - 1,
                                                         photo.width, photo.height);
        EXPECT_NEAR(saved.quadrants[q].r, expected.r, 8) << q;
        EXPECT_NEAR(saved.quadrants[q].g, expected.g, 8) << q;
        EXPECT_NEAR(saved.quadrants[q].b, expected.b, 8) << q;
      }
      handler.ReleaseAll();
    }
  }
}

TEST_F(SavePreparation, FormatsWhoseViewersIgnoreTheTagAreSavedUpright) {
  TestPhoto photo;
  photo.exifOrientation = 6;  // upright, the stored 64 × 32 picture is 32 × 64
  // PNG and BMP copies get their pixels turned upright instead of keeping the tag.
  for (const std::string target : {"turned.png", "turned.bmp"}) {
    SCOPED_TRACE(target);
    // The BMP leaves the EXIF out, and says so.
    expectedWarning = target == "turned.bmp" ? "Metadata of " + (folder / "turned.jpg").string() + " left out of " +
                                                   (folder / target).string() + ": a BMP holds none"
                                             : "";
    // RoundTrip rewrites turned.jpg each time, and SaveCopy checks the save's warning against
    // expectedWarning.
    const test::SavedPhoto saved = RoundTrip("turned.jpg", photo, target);
    // Orientation 6 turned upright swaps width and height.
    EXPECT_EQ(saved.width, photo.height);
    EXPECT_EQ(saved.height, photo.width);
    // Upright, the top-left quadrant shows the stored bottom-left one (blue).
    EXPECT_GT(saved.quadrants[0].b, 240);
    EXPECT_LT(saved.quadrants[0].r, 16);
    handler.ReleaseAll();
  }
  // The PNG's copy of the EXIF says so.
  const auto tags = test::ReadTagsWithExifTool({folder / "turned.png"}, {"Orientation"});
  // The PNG copy's EXIF must read orientation 1; the default of 0 makes a missing tag fail.
  EXPECT_EQ(tags[0].value("Orientation", 0), 1) << tags.dump();
}

TEST_F(SavePreparation, TiffKeepsDepthAlphaXmpAndProfile) {
  TestPhoto photo(FIF_TIFF, PhotoLayout::kRgb16);
  photo.iccProfile = test::AdobeRgbProfile();
  photo.xmpPacket = test::XmpPacketWithCreatorTool("Scanner Y");
  const test::SavedPhoto deep = RoundTrip("deep.tif", photo, "deep_out.tif");
  // A 16-bit RGB TIFF must stay FIT_RGB16 in its copy.
  EXPECT_EQ(deep.type, FIT_RGB16);
  EXPECT_NE(deep.xmpPacket.find("Scanner Y"), std::string::npos);
  EXPECT_EQ(deep.iccProfile, photo.iccProfile);
  EXPECT_TRUE(deep.hasThumbnail);
  // quadrants[3] is the bottom-right quadrant.
  EXPECT_EQ(deep.quadrants[3].r, 255);
  handler.ReleaseAll();

  // 8 bits per channel with alpha count 32 bits per pixel: saved with 16.
  const TestPhoto rgba(FIF_TIFF, PhotoLayout::kRgba);
  const test::SavedPhoto withAlpha = RoundTrip("alpha.tif", rgba, "alpha_out.tif", true);
  EXPECT_EQ(withAlpha.type, FIT_RGBA16);
  // alphas[1] is the top-right quadrant, compared with QuadrantAlpha at the top-right corner.
  EXPECT_EQ(withAlpha.alphas[1], test::QuadrantAlpha(rgba.width - 1, 0, rgba.width, rgba.height));
}

TEST_F(SavePreparation, PngGetsProfileAlphaAndXmp) {
  TestPhoto photo(FIF_PNG, PhotoLayout::kRgba);
  photo.iccProfile = test::AdobeRgbProfile();
  photo.xmpPacket = test::XmpPacketWithCreatorTool("Editor Z");
  // Alpha is kept for this save.
  const test::SavedPhoto saved = RoundTrip("alpha.png", photo, "alpha_out.png", true);
  // 32 bits means 8-bit RGBA, with the alpha kept.
  EXPECT_EQ(saved.bitsPerPixel, 32);
  EXPECT_EQ(saved.iccProfile, photo.iccProfile);
  EXPECT_NE(saved.xmpPacket.find("Editor Z"), std::string::npos);
  for (int q = 0; q < 4; ++q)
    EXPECT_EQ(saved.alphas[q], test::QuadrantAlpha(q % 2 ? photo.width - 1 : 0, q < 2 ? 0 : photo.height - 1,
                                                   photo.width, photo.height))
        << q;
}

TEST_F(SavePreparation, GreyPhotosAreSavedAsRgbWithoutAnAddedAlpha) {
  const struct {
    const char* source;
    FREE_IMAGE_FORMAT format;
    const char* target;
    int bits;
  } cases[] = {{"grey.jpg", FIF_JPEG, "grey_out.jpg", 24},
               {"grey.tif", FIF_TIFF, "grey_out.tif", 24},
               {"grey.png", FIF_PNG, "grey_out.png", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Each grey photo is copied into its own format.
    const test::SavedPhoto saved = RoundTrip(c.source, TestPhoto(c.format, PhotoLayout::kGrey), c.target);
    // 24 bits means the grey is spread to RGB with no alpha channel added.
    EXPECT_EQ(saved.bitsPerPixel, c.bits);
    for (int q = 0; q < 4; ++q) {
      // 63 and 31 are the last column and row of the 64 × 32 picture, so q walks the four corners.
      const int grey = test::QuadrantGrey(q % 2 ? 63 : 0, q < 2 ? 0 : 31, 64, 32);
      EXPECT_NEAR(saved.quadrants[q].r, grey, 2) << q;
      // All three channels must match, so the copy stays grey.
      EXPECT_EQ(saved.quadrants[q].g, saved.quadrants[q].r) << q;
      EXPECT_EQ(saved.quadrants[q].b, saved.quadrants[q].r) << q;
      EXPECT_EQ(saved.alphas[q], 255) << q;
    }
    handler.ReleaseAll();
  }
}

// What a camera and a cataloguing program leave in a photo, written and read
// back with ExifTool.
TEST_F(SavePreparation, ExifIptcAndXmpSurviveIntoEveryFormatThatHoldsThem) {
  struct Case {
    const char* source;
    TestPhoto photo;
    const char* target;
    int orientation;  // of the saved pixels
    bool upright;     // saved turned upright
  };
  // The sources are a camera JPEG tagged 6, a 16-bit TIFF scan tagged 8, and a PNG with no
  // orientation at all.
  TestPhoto camera;
  camera.exifOrientation = 6;
  TestPhoto scan(FIF_TIFF, PhotoLayout::kRgb16);
  scan.exifOrientation = 8;
  // JPEG and TIFF copies keep the stored pixels and the tag. The camera PNG is turned upright and
  // reads 1, and edit.png reads the default of 1.
  const Case cases[] = {
      {"camera.jpg", camera, "camera.tif", 6, false},
      {"camera.jpg", camera, "camera_out.jpg", 6, false},
      {"camera.jpg", camera, "camera.png", 1, true},
      {"scan.tif", scan, "scan_out.tif", 8, false},
      {"edit.png", TestPhoto(FIF_PNG), "edit_out.png", 1, false},
  };
  const std::vector<std::string> tags = {"-Make=Tarsel Optics",        "-Model=TX-1",
                                         "-DateTimeOriginal=2021:05:06 07:08:09", "-IPTC:Keywords=portrait",
                                         "-IPTC:Keywords=studio",      "-XMP-dc:Creator=Ann Example",
                                         "-Comment=Shot in the studio"};
  std::vector<std::filesystem::path> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    test::WriteTestPhoto(folder / c.source, c.photo);
    // A camera states the size of the picture as it stored it.
    std::vector<std::string> photoTags = tags;
    // The EXIF sizes are set to the stored picture's, so a copy turned upright must rewrite them
    // to its swapped size.
    photoTags.push_back("-ExifIFD:ExifImageWidth=" + std::to_string(c.photo.width));
    photoTags.push_back("-ExifIFD:ExifImageHeight=" + std::to_string(c.photo.height));
    test::WriteTagsWithExifTool(folder / c.source, photoTags);
    SaveCopy(c.source, c.target);
    handler.ReleaseAll();
    saved.push_back(folder / c.target);
  }
  // One result comes back per file, in the order of saved.
  const auto read = test::ReadTagsWithExifTool(
      saved, {"Make", "Model", "DateTimeOriginal", "Keywords", "XMP-dc:Creator", "Orientation", "ImageWidth",
              "ImageHeight", "ExifImageWidth", "ExifImageHeight", "Comment"});
  ASSERT_EQ(read.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& file = read[i];
    SCOPED_TRACE(std::string(c.target) + " " + file.dump());
    EXPECT_EQ(file.value("Make", ""), "Tarsel Optics");
    EXPECT_EQ(file.value("Model", ""), "TX-1");
    EXPECT_EQ(file.value("DateTimeOriginal", ""), "2021:05:06 07:08:09");
    EXPECT_EQ(test::ValuesOf(file["Keywords"]), (std::vector<std::string>{"portrait", "studio"}));
    EXPECT_EQ(test::ValuesOf(file["Creator"]), std::vector<std::string>{"Ann Example"});
    // A default of 1 covers a copy that has no Orientation tag.
    EXPECT_EQ(file.value("Orientation", 1), c.orientation);
    EXPECT_EQ(file.value("ImageWidth", 0), c.upright ? c.photo.height : c.photo.width);
    EXPECT_EQ(file.value("ImageHeight", 0), c.upright ? c.photo.width : c.photo.height);
    // Each copy's EXIF size must equal the picture's real size. The different defaults, 0 and -1,
    // make a missing tag fail.
    EXPECT_EQ(file.value("ExifImageWidth", 0), file.value("ImageWidth", -1));
    EXPECT_EQ(file.value("ExifImageHeight", 0), file.value("ImageHeight", -1));
  }
  EXPECT_EQ(read[1].value("Comment", ""), "Shot in the studio");  // a JPEG's comment segment
  // A TIFF's thumbnail lies as its picture does.
  const auto thumbnails =
      test::ReadTagsWithExifTool({folder / "camera.tif", folder / "scan_out.tif"}, {"SubIFD:Orientation"});
  // The thumbnail of each TIFF must carry the same orientation as its picture.
  EXPECT_EQ(thumbnails[0].value("Orientation", 0), 6) << thumbnails.dump();
  EXPECT_EQ(thumbnails[1].value("Orientation", 0), 8) << thumbnails.dump();
}

TEST_F(SavePreparation, AFailedWriteLeavesTheExistingFileIntact) {
  const auto target = folder / "existing.jpg";
  test::WriteFile(target, "the photo that was there");
  // At 256 × 256 the JPEG data outgrows the 64-byte file size limit.
  FillOutput(256, 256, {0.3f, 0.6f, 0.9f, 1.0f});
  ASSERT_TRUE(handler.PrepareForSaving(target, false, message));
  // PrepareForSaving and FinishSaving build the bitmap and the saveFlags that WriteBitmapFile
  // takes.
  ASSERT_TRUE(handler.FinishSaving(message));
  std::string reason;
  {
    // The limit lasts only for this block, so later file access is not limited.
    test::ScopedFileSizeLimit fullDisk(64);
    EXPECT_FALSE(WriteBitmapFile(handler.outputBitmap.get(), FIF_JPEG, handler.saveFlags, target, reason));
  }
  // The reason names the target and the system's error text.
  EXPECT_EQ(reason, "Cannot write " + target.string() + ": File too large");
  EXPECT_EQ(test::ReadFile(target), "the photo that was there");
  // One entry in the folder means the failed write left no other file beside the original.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A write given up (the user cancelled the save) writes nothing, whether a
// file was at the name or not.
TEST_F(SavePreparation, AnAbandonedWriteWritesNothing) {
  const auto existing = folder / "existing.jpg", fresh = folder / "fresh.jpg";
  test::WriteFile(existing, "the photo that was there");
  // The abandon flag is already set before the write starts.
  std::atomic<bool> abandon{true};
  // One target has a file already and the other does not, so both cases are covered.
  for (const auto& target : {existing, fresh}) {
    FillOutput(64, 48, {0.3f, 0.6f, 0.9f, 1.0f});
    ASSERT_TRUE(handler.PrepareForSaving(target, false, message));
    ASSERT_TRUE(handler.FinishSaving(message));
    std::string warning, reason;
    EXPECT_FALSE(handler.WriteOutputFile(target, warning, reason, &abandon)) << target;
    // The reason names the target and reports the cancellation.
    EXPECT_EQ(reason, "Cannot write " + target.string() + ": Operation canceled");
    // The bitmap is unloaded before the next FillOutput prepares a new one.
    handler.UnloadOutputBitmap();
  }
  EXPECT_EQ(test::ReadFile(existing), "the photo that was there");
  // fresh.jpg was never created, so the existing file is still the folder's only entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace tarsel
