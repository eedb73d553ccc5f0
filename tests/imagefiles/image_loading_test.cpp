/*
 * Tests of ImageHandler::LoadFile on JPEG, PNG, TIFF and BMP files. Each test writes photos with
 * the test helpers, or crafts and damages their bytes, loads them, and checks the size, channels,
 * colours at quadrant centres, ICC profile, XMP, metadata, error flag and message. The
 * ImageLoading fixture owns a scratch folder, one handler and the errorFlag/message pair that
 * every Load passes in; TearDown releases the handler after each test. Tests that load more than
 * once call ReleaseAll between loads, and they reset the flag and message wherever one load's
 * outcome is checked on its own. ExpectFailure states what a refused load must leave behind.
 */
#include <exempi/xmp.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "imagefiles/color_transform.h"
#include "imagefiles/image_handler.h"
#include "test_support/crafted_photos.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

// JPEG keeps flat quadrants within a few levels.
constexpr float kJpegTolerance = 6.0f / 255.0f;

class ImageLoading : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, so no test leaves a loaded photo, profile or transform in the
  // handler.
  void TearDown() override { handler.ReleaseAll(); }

  std::filesystem::path Write(const std::string& name, const TestPhoto& photo) {
    const auto path = folder / name;
    test::WriteTestPhoto(path, photo);
    return path;
  }

  // LoadFile writes errorFlag and message through references and does not clear them here, so
  // callers that check one load's outcome reset them first.
  bool Load(const std::filesystem::path& path, bool keepAlpha = true) {
    return handler.LoadFile(path, nullptr, keepAlpha, errorFlag, message);
  }

  // Expects a failed load with `text` and nothing left allocated.
  void ExpectFailure(const std::filesystem::path& path, const std::string& text) {
    // Cleared first so that the flag and text checked below come from this load alone and not from
    // an earlier one.
    errorFlag = false;
    message.clear();
    EXPECT_FALSE(Load(path)) << path;
    EXPECT_TRUE(errorFlag) << path;
    EXPECT_EQ(message, text) << path;
    EXPECT_EQ(handler.image.data, nullptr) << path;
    EXPECT_EQ(handler.sourceBitmap, nullptr) << path;
    EXPECT_EQ(handler.rgbTransform, nullptr) << path;
    EXPECT_EQ(handler.xmp, nullptr) << path;
    // The handler records the path even when it refuses the file.
    EXPECT_EQ(handler.path, path);
  }

  // Pixels are row-major with `channels` floats each. The row index is widened to 64 bits before
  // multiplying, so large images cannot overflow int: for width 64 and 3 channels, pixel (63, 31)
  // starts at (31 × 64 + 63) × 3 = 6141.
  const float* Pixel(int x, int y) const {
    return handler.image.data + (static_cast<std::int64_t>(y) * handler.image.width + x) * handler.image.channels;
  }

  // Compares the loaded image's quadrant centres with the stored colours of
  // the photo, where `storedOf` maps a loaded pixel to the stored one.
  template <typename StoredOf>
  void ExpectQuadrants(int storedWidth, int storedHeight, float tolerance, StoredOf storedOf) {
    // Samples the centre of each quadrant, away from the borders between colours: for 64 × 32 that
    // is x ∈ {16, 48} and y ∈ {8, 24}.
    const int w = handler.image.width, h = handler.image.height;
    for (int y : {h / 4, 3 * h / 4}) {
      for (int x : {w / 4, 3 * w / 4}) {
        // storedOf maps a loaded point back to where it lies in the stored file, so a turned photo
        // is compared with the colour it was stored with.
        const auto [sx, sy] = storedOf(x, y);
        const test::Rgb8 c = test::QuadrantColour(sx, sy, storedWidth, storedHeight);
        const float* p = Pixel(x, y);
        EXPECT_NEAR(p[0], c.r / 255.0f, tolerance) << x << "," << y;
        EXPECT_NEAR(p[1], c.g / 255.0f, tolerance) << x << "," << y;
        EXPECT_NEAR(p[2], c.b / 255.0f, tolerance) << x << "," << y;
      }
    }
  }

  test::ScratchFolder folder{"loading"};
  ImageHandler handler;
  bool errorFlag = false;
  std::string message;
};

TEST_F(ImageLoading, JpegAndTiffAreTurnedUprightByEveryOrientation) {
  // A JPEG is lossy, the TIFF exact.
  for (auto [format, tolerance] : {std::pair{FIF_JPEG, kJpegTolerance}, std::pair{FIF_TIFF, 0.0f}}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE("format " + std::to_string(format) + ", orientation " + std::to_string(orientation));
      TestPhoto photo(format);
      photo.exifOrientation = orientation;
      const auto path = Write("turned" + std::to_string(orientation) + (format == FIF_JPEG ? ".jpg" : ".tif"), photo);
      ASSERT_TRUE(Load(path)) << message;
      // Orientations 5 to 8 include a transpose, so the loaded width is the stored height and the
      // loaded height the stored width.
      const bool swapped = orientation >= 5;
      EXPECT_EQ(handler.image.width, swapped ? photo.height : photo.width);
      EXPECT_EQ(handler.image.height, swapped ? photo.width : photo.height);
      EXPECT_EQ(handler.image.channels, 3);
      EXPECT_EQ(handler.appliedOrientation, orientation);
      ExpectQuadrants(photo.width, photo.height, tolerance,
                      [&](int x, int y) { return test::StoredPointOf(orientation, x, y, photo.width, photo.height); });
      // Released inside the loop so each of the 16 loads starts empty. errorFlag is never reset,
      // so the check after the loops covers every load.
      handler.ReleaseAll();
    }
  }
  EXPECT_FALSE(errorFlag);
}

TEST_F(ImageLoading, TurnedJpegKeepsItsProfileAndRecordsTheTurn) {
  TestPhoto photo;
  photo.exifOrientation = 6;
  photo.iccProfile = test::AdobeRgbProfile();
  ASSERT_TRUE(Load(Write("turned_adobe.jpg", photo))) << message;
  EXPECT_EQ(handler.iccProfile, photo.iccProfile);
  EXPECT_EQ(handler.appliedOrientation, 6);
  // The metadata keeps the file's own value 6, while appliedOrientation records the turn done to
  // the pixels.
  EXPECT_EQ(handler.metadata.Orientation(), 6);
  handler.ReleaseAll();
  // ReleaseAll sets the recorded turn back to 1, the upright orientation.
  EXPECT_EQ(handler.appliedOrientation, 1);
}

TEST_F(ImageLoading, AdobeRgbJpegKeepsItsProfileAndTransformsLikeLittleCms) {
  TestPhoto photo;
  photo.iccProfile = test::AdobeRgbProfile();
  ASSERT_TRUE(Load(Write("adobe.jpg", photo))) << message;
  EXPECT_FALSE(errorFlag);
  EXPECT_EQ(handler.iccProfile, photo.iccProfile);
  ASSERT_NE(handler.rgbTransform, nullptr);

  // Converts a copy in place, which leaves handler.image unconverted as the input for the
  // reference transform below.
  OwnedImage shown = handler.image.CopyAsRgb();
  ASSERT_TRUE(ColorTransformRgbParallel(shown, shown, handler.rgbTransform.get()));

  // The reference is a direct Little CMS float transform from Adobe RGB to sRGB with perceptual
  // intent. At the four corners the handler's transform must match it within 1e-6.
  cmsHPROFILE adobe = cmsOpenProfileFromMem(photo.iccProfile.data(), photo.iccProfile.size());
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM direct = cmsCreateTransform(adobe, TYPE_RGB_FLT, srgb, TYPE_RGB_FLT, INTENT_PERCEPTUAL, 0);
  for (int y : {0, 31}) {
    for (int x : {0, 63}) {
      const std::int64_t at = (static_cast<std::int64_t>(y) * shown.width + x) * 3;
      float expected[3];
      cmsDoTransform(direct, handler.image.data + at, expected, 1);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown.data[at + k], expected[k], 1e-6);
    }
  }
  // Adobe RGB's green lies outside sRGB: the transform really converts.
  const float* green = shown.data + (8 * shown.width + 48) * 3;
  // Pixel (48, 8) is the centre of the top-right quadrant. A red value below −0.1 shows that the
  // colour was converted and kept outside the sRGB range, not clipped.
  EXPECT_LT(green[0], -0.1f);
  cmsDeleteTransform(direct);
  cmsCloseProfile(adobe);
  cmsCloseProfile(srgb);
}

TEST_F(ImageLoading, SixteenBitTiffKeepsItsPrecision) {
  TestPhoto photo(FIF_TIFF, PhotoLayout::kRgb16);
  ASSERT_TRUE(Load(Write("deep.tif", photo))) << message;
  // 48 bits per pixel means three 16-bit samples.
  EXPECT_EQ(handler.bitsPerPixel, 48);
  ASSERT_EQ(handler.image.channels, 3);
  const float* red = Pixel(0, 0);
  EXPECT_FLOAT_EQ(red[0], 1.0f);
  // Exact equality with a non-zero lowest level shows the samples were not reduced to 8 bits on
  // the way.
  EXPECT_FLOAT_EQ(red[1], test::SixteenBitLevel(0) / 65535.0f);  // 1/65535, not 0
  const float* white = Pixel(63, 31);
  EXPECT_FLOAT_EQ(white[2], 1.0f);
}

TEST_F(ImageLoading, PngAlphaIsKeptOnlyWhenAsked) {
  const auto path = Write("alpha.png", TestPhoto(FIF_PNG, PhotoLayout::kRgba));
  ASSERT_TRUE(Load(path, true)) << message;
  ASSERT_EQ(handler.image.channels, 4);
  // The four corners lie in different quadrants, so each alpha level is checked once.
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 31}, {63, 31}})
    EXPECT_FLOAT_EQ(Pixel(x, y)[3], test::QuadrantAlpha(x, y, 64, 32) / 255.0f);
  ExpectQuadrants(64, 32, 0.0f, [](int x, int y) { return std::pair{x, y}; });
  handler.ReleaseAll();

  // The same file loaded with keepAlpha false drops the fourth channel and leaves the colours
  // exact.
  ASSERT_TRUE(Load(path, false)) << message;
  EXPECT_EQ(handler.image.channels, 3);
  ExpectQuadrants(64, 32, 0.0f, [](int x, int y) { return std::pair{x, y}; });
}

TEST_F(ImageLoading, PngProfileComesFromItsIccpChunk) {
  TestPhoto photo(FIF_PNG);
  photo.iccProfile = test::AdobeRgbProfile();
  ASSERT_TRUE(Load(Write("profiled.png", photo))) << message;
  EXPECT_EQ(handler.iccProfile, photo.iccProfile);
  // The profile is also parsed, and its colour space must be RGB.
  ASSERT_NE(handler.sourceProfile, nullptr);
  EXPECT_EQ(cmsGetColorSpace(handler.sourceProfile.get()), cmsSigRgbData);
}

TEST_F(ImageLoading, AnIccpChunkThatInflatesBeyondAnyProfileIsIgnored) {
  const auto path = Write("bomb.png", TestPhoto(FIF_PNG));
  // 80u << 20 is 83,886,080 zero bytes. They compress to a small chunk whose inflated size is far
  // beyond any real profile.
  const std::vector<Bytef> zeros(80u << 20, 0);
  // compressBound gives the worst-case output size. compress then lowers zippedSize to the real
  // length, and the string is cut to that length.
  uLongf zippedSize = compressBound(static_cast<uLong>(zeros.size()));
  std::string zipped(zippedSize, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zipped.data()), &zippedSize, zeros.data(), zeros.size()), Z_OK);
  zipped.resize(zippedSize);
  const std::string body = std::string("iCCPx\0\0", 7) + zipped;  // type, name, compression method
  auto bigEndian = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // A PNG chunk's CRC covers its type and data but not its length field. The body starts with the
  // four type bytes, so the CRC covers the whole body and the stated length is body.size() − 4.
  const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
  std::string bytes = test::ReadFile(path);
  // After the 8-byte PNG signature, IHDR takes 25 bytes (length, type, 13 data bytes, CRC), so the
  // new chunk comes right after it.
  bytes.insert(8 + 25, bigEndian(static_cast<std::uint32_t>(body.size() - 4)) + body + bigEndian(crc));  // after IHDR
  test::WriteFile(path, bytes);

  // The load still succeeds, with no profile taken and the pixels exact.
  ASSERT_TRUE(Load(path)) << message;
  EXPECT_TRUE(handler.iccProfile.empty());
  ExpectQuadrants(64, 32, 0.0f, [](int x, int y) { return std::pair{x, y}; });
}

TEST_F(ImageLoading, PaletteGreyAndBmpPhotosBecomeTrueColourRgb) {
  struct Case {
    const char* name;
    TestPhoto photo;
    bool grey;
  };
  const Case cases[] = {
      {"palette.png", TestPhoto(FIF_PNG, PhotoLayout::kPalette), false},
      {"palette.bmp", TestPhoto(FIF_BMP, PhotoLayout::kPalette), false},
      {"grey.png", TestPhoto(FIF_PNG, PhotoLayout::kGrey), true},
      {"grey.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kGrey), true},
      {"plain.bmp", TestPhoto(FIF_BMP), false},
      {"plain.tif", TestPhoto(FIF_TIFF), false},
      {"deep.png", TestPhoto(FIF_PNG, PhotoLayout::kRgb16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(Write(c.name, c.photo))) << message;
    // Palette, grey, BMP, TIFF and 16-bit inputs all come out as three float channels.
    ASSERT_EQ(handler.image.channels, 3);
    // 16-bit levels are v × 257 + 1, a hair above the 8-bit value.
    const float tolerance = c.photo.format == FIF_JPEG                  ? kJpegTolerance
                            : c.photo.layout == PhotoLayout::kRgb16 ? 2.0f / 65535.0f
                                                                     : 0.0f;
    if (c.grey) {
      for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 31}, {63, 31}}) {
        const float* p = Pixel(x, y);
        EXPECT_NEAR(p[0], test::QuadrantGrey(x, y, 64, 32) / 255.0f, tolerance);
        // Grey is spread to equal channels exactly, not just within the tolerance.
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
      }
    } else {
      ExpectQuadrants(64, 32, tolerance, [](int x, int y) { return std::pair{x, y}; });
    }
    handler.ReleaseAll();
  }
  EXPECT_FALSE(errorFlag);
}

TEST_F(ImageLoading, OneBitPictureIsReadInItsRealColours) {
  // A 16 × 8 one-bit FreeImage bitmap whose palette maps index 0 to black and index 1 to white.
  FIBITMAP* bitmap = FreeImage_Allocate(16, 8, 1);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[1] = RGBQUAD{255, 255, 255, 0};
  FreeImage_GetScanLine(bitmap, 7)[0] = 0x80;  // top-left pixel white
  const auto path = folder / "bits.png";
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
  FreeImage_Unload(bitmap);
  ASSERT_TRUE(Load(path)) << message;
  // A white first pixel and a black second one show that the palette colours were used, not the
  // raw indices.
  EXPECT_EQ(Pixel(0, 0)[0], 1.0f);
  EXPECT_EQ(Pixel(1, 0)[0], 0.0f);
}

TEST_F(ImageLoading, NonPhotoPixelTypesAreRefused) {
  // An 8 × 4 bitmap of 64-bit double samples, which LoadFile must refuse by its pixel type.
  FIBITMAP* bitmap = FreeImage_AllocateT(FIT_DOUBLE, 8, 4, 64);
  const auto path = folder / "doubles.tif";
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap, path.c_str(), 0));
  FreeImage_Unload(bitmap);
  ExpectFailure(path, "Cannot load image " + path.string() + ": unsupported pixel type (64-bit floating-point samples)");
}

TEST_F(ImageLoading, XmpPacketIsRead) {
  for (auto [format, name] : {std::pair{FIF_JPEG, "tagged.jpg"}, {FIF_PNG, "tagged.png"}, {FIF_TIFF, "tagged.tif"}}) {
    SCOPED_TRACE(name);
    TestPhoto photo(format);
    photo.xmpPacket = test::XmpPacketWithCreatorTool("Tarsel test corpus");
    ASSERT_TRUE(Load(Write(name, photo))) << message;
    ASSERT_NE(handler.xmp, nullptr);
    XmpStringPtr value = xmp_string_new();
    // Reads CreatorTool from the XMP basic namespace. It must hold the text that was written into
    // each of the three formats.
    EXPECT_TRUE(xmp_get_property(handler.xmp.get(), "http://ns.adobe.com/xap/1.0/", "CreatorTool", value, nullptr));
    EXPECT_STREQ(xmp_string_cstr(value), "Tarsel test corpus");
    xmp_string_free(value);
    handler.ReleaseAll();
  }

  // Without a packet: an empty metadata object, no error.
  handler.ReleaseAll();
  ASSERT_TRUE(Load(Write("untagged.jpg", TestPhoto{})));
  ASSERT_NE(handler.xmp, nullptr);
  // An iterator over properties that yields nothing shows the metadata object exists but is empty.
  XmpIteratorPtr properties = xmp_iterator_new(handler.xmp.get(), nullptr, nullptr, XMP_ITER_PROPERTIES);
  EXPECT_FALSE(xmp_iterator_next(properties, nullptr, nullptr, nullptr, nullptr));
  xmp_iterator_free(properties);
  EXPECT_FALSE(errorFlag);
}

// A segment `marker` with `payload`, put right after a JPEG's start marker.
void InsertJpegSegment(const std::filesystem::path& path, char marker, const std::string& payload) {
  // A JPEG segment length counts its own two bytes but not the marker, hence payload + 2, stored
  // big-endian. Inserting at offset 2 places the segment right after the start-of-image marker.
  const std::size_t length = payload.size() + 2;
  const std::string segment = std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length)};
  test::WriteFile(path, test::ReadFile(path).insert(2, segment + payload));
}

TEST_F(ImageLoading, DamagedMetadataIsAWarningAndNothingReachesStandardError) {
  // A Photoshop resource segment whose IPTC data set claims 255 bytes and
  // holds 5.
  const std::string iptc = std::string("\x1C\x02\x05\x00\xFF", 5) + "short";
  // The resource's own size byte is taken from iptc.size(), so only the inner data set's length is
  // inconsistent.
  const std::string resource = std::string("8BIM\x04\x04\0\0\0\0\0", 11) + char(iptc.size()) + iptc;
  // An EXIF segment whose first directory declares 65535 entries and holds one.
  const std::string exif = std::string("Exif\0\0II*\0\x08\0\0\0\xFF\xFF", 16) +
                           std::string("\x12\x01\x03\x00\x01\0\0\0\x06\0\0\0", 12);
  struct Case {
    const char* name;
    char marker;
    std::string payload;
    const char* problem;
  };
  const Case cases[] = {
      {"damaged-iptc.jpg", '\xED', std::string("Photoshop 3.0\0", 14) + resource, "Failed to decode IPTC metadata."},
      {"damaged-exif.jpg", '\xE1', exif, "Directory Image with 65535 entries considered invalid; not read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Write(c.name, TestPhoto{});
    InsertJpegSegment(path, c.marker, c.payload);
    errorFlag = false;
    message.clear();
    ::testing::internal::CaptureStderr();
    // stderr is captured around the load, because library diagnostics must end up in the message
    // and never on the terminal.
    const bool loaded = Load(path);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded) << message;
    EXPECT_TRUE(errorFlag);
    EXPECT_EQ(message, "Metadata of " + path.string() + " partly unreadable: " + c.problem);
    EXPECT_EQ(printed, "");
    // The damage is only in metadata, so the picture still decodes in full.
    ExpectQuadrants(64, 32, kJpegTolerance, [](int x, int y) { return std::pair{x, y}; });
    handler.ReleaseAll();
  }
}

// Cameras write maker notes that the metadata library reads only in part:
// their faults say nothing about what the saved copies carry, while a broken
// EXIF directory does.
TEST_F(ImageLoading, FaultsOfAMakerNoteAreNotToldThoseOfTheExifDirectoryAre) {
  using test::LittleEndian;
  // Builds a 12-byte little-endian TIFF directory entry: tag, type, count and value-or-offset.
  const auto entry = [](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t offset) {
    return LittleEndian(tag, 2) + LittleEndian(type, 2) + LittleEndian(count, 4) + LittleEndian(offset, 4);
  };
  struct Case {
    const char* name;
    std::string make;
    std::string makerNote;
    std::uint16_t exifDeclared;
    const char* problem;  // none when nothing is to be told
  };
  // The first three cases break only the maker note, through an impossible entry count, offsets or
  // entry size. The last declares 0xFFFF entries in the EXIF sub-directory, and only that case may
  // set the flag.
  const Case cases[] = {
      {"note-count.jpg", "Canon", LittleEndian(0xFFFF, 2) + std::string(30, '\0'), 1, nullptr},
      {"note-offsets.jpg", "Canon",
       LittleEndian(2, 2) + entry(0x0001, 3, 100, 0x7000) + entry(0x0006, 2, 32, 0x9000) + LittleEndian(0, 4), 1,
       nullptr},
      {"note-entries.jpg", "SONY", std::string("SONY DSC \0\0\0", 12) + LittleEndian(3, 2) + entry(0x2000, 7, 1000, 0x7FFF),
       1, nullptr},
      {"exif-count.jpg", "Canon", LittleEndian(0, 2) + LittleEndian(0, 4), 0xFFFF,
       "Directory Photo with 65535 entries considered invalid; not read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Write(c.name, TestPhoto{});
    InsertJpegSegment(path, '\xE1', test::CameraExifPayload(c.make, c.makerNote, c.exifDeclared));
    errorFlag = false;
    message.clear();
    ::testing::internal::CaptureStderr();
    const bool loaded = Load(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(loaded) << message;
    // The flag is set exactly when a problem is expected, and the message is empty otherwise.
    EXPECT_EQ(errorFlag, c.problem != nullptr);
    EXPECT_EQ(message, c.problem == nullptr ? "" : "Metadata of " + path.string() + " partly unreadable: " + c.problem);
    // Metadata is still read even when part of it is rejected.
    EXPECT_FALSE(handler.metadata.Empty());  // the camera's name at least
    handler.ReleaseAll();
  }
}

TEST_F(ImageLoading, SignatureWinsOverTheExtension) {
  // The file is a PNG under a .jpg name, and its exact colours show it was decoded as PNG.
  ASSERT_TRUE(Load(Write("really-a-png.jpg", TestPhoto(FIF_PNG)))) << message;
  ExpectQuadrants(64, 32, 0.0f, [](int x, int y) { return std::pair{x, y}; });
}

TEST_F(ImageLoading, BadFilesFailWithClearMessages) {
  const auto jpeg = Write("good.jpg", TestPhoto{});
  const std::string jpegBytes = test::ReadFile(jpeg);
  test::WriteFile(folder / "empty.jpg", "");
  test::WriteFile(folder / "truncated-header.jpg", jpegBytes.substr(0, 100));
  test::WriteFile(folder / "noise.qqq", std::string(300, '\x5A'));
  test::WriteFile(folder / "noise.png", std::string(300, '\x5A'));
  std::filesystem::create_directory(folder / "folder.jpg");
  // A named pipe is not a regular file. The load must refuse it by that check and not wait on it
  // as a reader.
  ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
  // A real image format outside the four supported ones gets the same refusal as random bytes.
  test::WriteFile(folder / "bitmap.xbm", "#define t_width 8\n#define t_height 1\nstatic char t_bits[] = {0x01};\n");

  // The folder path with a trailing slash, the prefix of every expected message.
  const std::string p = folder.path().string() + "/";
  ExpectFailure(folder / "missing.jpg",
                "Cannot get read access to file " + p + "missing.jpg: No such file or directory");
  ExpectFailure(folder / "folder.jpg", "Cannot get read access to file " + p + "folder.jpg: is a folder");
  ExpectFailure(folder / "fifo.jpg", "Cannot get read access to file " + p + "fifo.jpg: not a regular file");
  ExpectFailure(folder / "noise.qqq", p + "noise.qqq is not a JPEG, PNG, TIFF or BMP photo");
  ExpectFailure(folder / "bitmap.xbm", p + "bitmap.xbm is not a JPEG, PNG, TIFF or BMP photo");
  ExpectFailure(folder / "empty.jpg", p + "empty.jpg is not a JPEG, PNG, TIFF or BMP photo");
  ExpectFailure(folder / "truncated-header.jpg",
                "Cannot load image " + p + "truncated-header.jpg: the file ends before its picture does");
  ExpectFailure(folder / "noise.png", p + "noise.png is not a JPEG, PNG, TIFF or BMP photo");
}

// A file cut at two thirds opens with what it holds and says it is damaged;
// a TIFF, whose directory follows its strips, holds nothing usable then.
TEST_F(ImageLoading, FilesCutShortOpenWithAWarningOrAreRefused) {
  struct Case {
    FREE_IMAGE_FORMAT format;
    const char* damage;  // the warning's reason; none when refused
    const char* refusal;
  };
  // A PNG's metadata chunks lie before its cut picture data: they read whole.
  // A TIFF is refused with what made libtiff give up on it.
  const Case cases[] = {
      {FIF_JPEG, "Premature end of JPEG file", nullptr},
      {FIF_PNG, "the file ends before its picture does", nullptr},
      {FIF_BMP, "the file ends after 85 rows of its 128", nullptr},
      {FIF_TIFF, nullptr, "Failed to read directory at offset 2312"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A 256 × 128 RGB photo. The cut keeps bytes.size() × 2 / 3 bytes, headers included, which for
    // the BMP leaves 85 of its 128 rows.
    const auto path = Write("whole", TestPhoto(c.format, PhotoLayout::kRgb, 256, 128));
    const std::string bytes = test::ReadFile(path);
    // The cut copy has no extension, so its format can only come from its signature.
    const auto cut = folder / "cut";
    test::WriteFile(cut, bytes.substr(0, bytes.size() * 2 / 3));
    errorFlag = false;
    message.clear();
    if (c.damage != nullptr) {
      ASSERT_TRUE(Load(cut)) << message;
      EXPECT_EQ(handler.image.width, 256);
      EXPECT_EQ(handler.image.height, 128);
      EXPECT_TRUE(errorFlag);
      EXPECT_EQ(message, "The photo " + cut.string() + " is damaged, parts of it may be missing: " + c.damage);
    } else {
      // A refused TIFF must leave the same empty handler as any other failed load.
      ExpectFailure(cut, "Cannot load image " + cut.string() + ": " + c.refusal);
    }
    handler.ReleaseAll();
  }
}

// A JPEG cut short opens with its unread part grey, and says it is damaged;
// the whole file opens without a word.
TEST_F(ImageLoading, ACutJpegOpensWithAWarning) {
  const auto whole = Write("whole.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 256, 128));
  const auto cut = folder / "cut.jpg";
  const std::string bytes = test::ReadFile(whole);
  // Cut at half, which still leaves the header and part of the scan data.
  test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  ASSERT_TRUE(Load(cut)) << message;
  EXPECT_EQ(handler.image.width, 256);
  EXPECT_TRUE(errorFlag);
  EXPECT_EQ(message, "The photo " + cut.string() + " is damaged, parts of it may be missing: Premature end of JPEG file");

  handler.ReleaseAll();
  errorFlag = false;
  message.clear();
  // Loading the uncut file after the damaged one must not carry over the warning.
  ASSERT_TRUE(Load(whole));
  EXPECT_FALSE(errorFlag) << message;
}

TEST_F(ImageLoading, HugeHeadersAreRefusedBeforeAnyAllocationByThePixelLimit) {
  for (auto [format, name] : {std::pair{FIF_JPEG, "huge.jpg"}, {FIF_PNG, "huge.png"}, {FIF_BMP, "huge.bmp"}}) {
    const auto path = Write(name, TestPhoto(format));
    // 40000 × 40000 is 1.6 billion pixels, above the 250-million limit, so the header alone
    // decides the refusal.
    test::PatchPictureSize(path, format, 40000, 40000);
    ExpectFailure(path, path.string() + ": 40000 × 40000 pixels is over the 250-megapixel limit");
  }
}

// Gives a BMP an info-header size that FreeImage does not know (the
// fallback ignores it) and states the pixel block's size, which FreeImage
// leaves at 0.
void MakeBmpOnlyTheFallbackReads(const std::filesystem::path& path, std::uint32_t imageSize) {
  std::string bytes = test::ReadFile(path);
  // Bytes 14–17 hold the info-header size, little-endian; it is set to 1.
  bytes[14] = 1;
  bytes[15] = bytes[16] = bytes[17] = 0;
  // Bytes 34–37 hold the pixel block's size, little-endian.
  for (int i = 0; i < 4; ++i) bytes[34 + i] = static_cast<char>(imageSize >> (8 * i));
  test::WriteFile(path, bytes);
}

TEST_F(ImageLoading, BmpThatFreeImageRefusesIsReadByTheFallback) {
  const auto path = Write("odd-header.bmp", TestPhoto(FIF_BMP));
  // 64 × 32 × 3 = 6144 bytes; each row is 192 bytes, a multiple of 4, so the rows carry no
  // padding.
  MakeBmpOnlyTheFallbackReads(path, 64 * 32 * 3);
  ASSERT_TRUE(Load(path)) << message;
  // A null sourceBitmap shows FreeImage did not load it, so the fallback did.
  EXPECT_EQ(handler.sourceBitmap, nullptr);
  ASSERT_EQ(handler.image.channels, 3);
  ExpectQuadrants(64, 32, 0.0f, [](int x, int y) { return std::pair{x, y}; });

  // Padded rows (width × 3 not a multiple of 4) are beyond the fallback.
  handler.ReleaseAll();
  const auto padded = Write("padded.bmp", TestPhoto(FIF_BMP, PhotoLayout::kRgb, 5, 4));
  // A 5-pixel row is 15 bytes, padded to 16, so the block is 16 × 4 bytes. The fallback refuses it
  // by its header size.
  MakeBmpOnlyTheFallbackReads(padded, 16 * 4);
  ExpectFailure(padded, "Cannot load image " + padded.string() + ": its BMP header of 1 bytes is of no known kind");
}

TEST_F(ImageLoading, ReloadingReplacesThePreviousPhoto) {
  ASSERT_TRUE(Load(Write("first.png", TestPhoto(FIF_PNG, PhotoLayout::kRgba))));
  handler.ReleaseAll();
  // Width, channels and path must all come from the second file: 32 × 16 RGB instead of the 64 ×
  // 32 RGBA PNG.
  ASSERT_TRUE(Load(Write("second.jpg", TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 32, 16))));
  EXPECT_EQ(handler.image.width, 32);
  EXPECT_EQ(handler.image.channels, 3);
  EXPECT_EQ(handler.path, folder / "second.jpg");
}

}  // namespace
}  // namespace tarsel
