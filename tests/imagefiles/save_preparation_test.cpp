#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imagefiles/bitmap_writing.h"
#include "imagefiles/exif_orientation.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/save_format.h"
#include "test_support/exiftool.h"
#include "test_support/file_size_limit.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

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
      {FIF_JPEG, 32, true, SaveBitmapKind::kBgr8, JPEG_QUALITYSUPERB},
      {FIF_BMP, 32, true, SaveBitmapKind::kBgr8, 0},
      {FIF_WEBP, 24, false, SaveBitmapKind::kBgr8, WEBP_LOSSLESS},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseSaveBitmapKind(c.format, c.photoBits, c.keepAlpha), c.kind) << c.format << " " << c.photoBits;
    EXPECT_EQ(SaveFlagsFor(c.format), c.flags) << c.format;
  }
}

// A 3 × 2 bitmap whose pixels are numbered 0..5 in the blue byte, top row
// first as the picture is seen.
FIBITMAP* NumberedBitmap() {
  FIBITMAP* bitmap = FreeImage_Allocate(3, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) FreeImage_GetScanLine(bitmap, 1 - y)[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(y * 3 + x);
  return bitmap;
}

int NumberAt(FIBITMAP* bitmap, int x, int y) {
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  return FreeImage_GetScanLine(bitmap, height - 1 - y)[x * 3 + FI_RGBA_BLUE];
}

TEST(ExifOrientation, TurnsMatchTheExifDefinitionAndUndoThemselves) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    FIBITMAP* bitmap = NumberedBitmap();
    ASSERT_TRUE(ApplyPictureTurn(bitmap, UprightTurn(orientation)));
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap)), h = static_cast<int>(FreeImage_GetHeight(bitmap));
    ASSERT_EQ(w * h, 6);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto [sx, sy] = test::StoredPointOf(orientation, x, y, 3, 2);
        EXPECT_EQ(NumberAt(bitmap, x, y), sy * 3 + sx) << x << "," << y;
      }
    }
    ASSERT_TRUE(ApplyPictureTurn(bitmap, StoredOrientationTurn(orientation)));
    ASSERT_EQ(FreeImage_GetWidth(bitmap), 3u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(NumberAt(bitmap, i % 3, i / 3), i);
    FreeImage_Unload(bitmap);
  }
  EXPECT_EQ(StoredOrientationTurn(9), PictureTurn{});
}

class SavePreparation : public ::testing::Test {
 protected:
  void TearDown() override {
    handler.ReleaseAll();
    handler.UnloadOutputBitmap();
  }

  // The output buffer holds `values` for every pixel of a w × h picture.
  void FillOutput(int w, int h, std::initializer_list<float> values) {
    ASSERT_TRUE(handler.output.Allocate(w, h, static_cast<int>(values.size())));
    for (std::int64_t i = 0; i < handler.output->PixelCount(); ++i)
      std::copy(values.begin(), values.end(), handler.output->data + i * values.size());
  }

  // The loaded photo, as RGBA, becomes the output: a save of it writes the
  // photo back.
  void OutputFromPhoto() {
    const ImageBuffer& photo = handler.image;
    ASSERT_TRUE(handler.output.Allocate(photo.width, photo.height, 4));
    for (std::int64_t i = 0; i < photo.PixelCount(); ++i) {
      for (int k = 0; k < 3; ++k) handler.output->data[4 * i + k] = photo.data[i * photo.channels + k];
      handler.output->data[4 * i + 3] = photo.channels == 4 ? photo.data[4 * i + 3] : 1.0f;
    }
  }

  // Loads the photo file `name`, saves it to `target` and reads the result.
  test::SavedPhoto SaveCopy(const std::string& name, const std::string& target, bool keepAlpha = false) {
    bool errorFlag = false;
    EXPECT_TRUE(handler.LoadFile(folder / name, nullptr, true, errorFlag, message)) << message;
    OutputFromPhoto();
    EXPECT_TRUE(handler.PrepareForSaving(folder / target, keepAlpha, message)) << message;
    EXPECT_TRUE(handler.FinishSaving(message)) << message;
    std::string warning, reason;
    EXPECT_TRUE(handler.WriteOutputFile(folder / target, warning, reason)) << reason;
    EXPECT_EQ(warning, "");
    handler.UnloadOutputBitmap();
    return test::ReadSavedPhoto(folder / target);
  }

  // Writes `photo` as `name`, then SaveCopy.
  test::SavedPhoto RoundTrip(const std::string& name, const TestPhoto& photo, const std::string& target,
                             bool keepAlpha = false) {
    test::WriteTestPhoto(folder / name, photo);
    return SaveCopy(name, target, keepAlpha);
  }

  test::ScratchFolder folder{"saving"};
  ImageHandler handler;
  std::string message;
};

TEST_F(SavePreparation, SamplesAreTruncatedAndClampedForEveryBitmapKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* target;
    int photoBits;
    bool keepAlpha;
    int bits;
  } cases[] = {{"a.jpg", 24, false, 24}, {"a.bmp", 24, true, 24},   {"a.png", 24, true, 32},
               {"a.tif", 8, false, 24},  {"a.tif", 8, true, 32},   {"a.tif", 24, false, 48},
               {"a.tif", 24, true, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.bits));
    handler.bitsPerPixel = c.photoBits;
    // Odd width: 24- and 48-bit rows are padded in the bitmap.
    FillOutput(3, 2, {0.5f, -0.25f, 1.5f, 0.5f});
    handler.output->data[0] = nan;  // top-left red
    ASSERT_TRUE(handler.PrepareForSaving(c.target, c.keepAlpha, message)) << message;
    FIBITMAP* bitmap = handler.outputBitmap;
    ASSERT_EQ(static_cast<int>(FreeImage_GetBPP(bitmap)), c.bits);
    const BYTE* top = FreeImage_GetScanLine(bitmap, 1);
    const BYTE* bottom = FreeImage_GetScanLine(bitmap, 0);
    if (c.bits <= 32) {
      const int size = c.bits / 8;
      EXPECT_EQ(top[FI_RGBA_RED], 0);  // NaN
      EXPECT_EQ(bottom[2 * size + FI_RGBA_RED], 127);
      EXPECT_EQ(bottom[2 * size + FI_RGBA_GREEN], 0);
      EXPECT_EQ(bottom[2 * size + FI_RGBA_BLUE], 255);
      if (size == 4) {
        EXPECT_EQ(bottom[2 * size + FI_RGBA_ALPHA], c.keepAlpha ? 127 : 255);
      }
    } else {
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
    handler.UnloadOutputBitmap();
  }
}

TEST_F(SavePreparation, RowsStayUpright) {
  ASSERT_TRUE(handler.output.Allocate(1, 2, 4));
  const float rows[8] = {1, 0, 0, 1, 0, 0, 1, 1};  // red above blue
  std::copy(rows, rows + 8, handler.output->data);
  for (const char* target : {"a.jpg", "a.png"}) {
    ASSERT_TRUE(handler.PrepareForSaving(target, false, message)) << target;
    EXPECT_EQ(FreeImage_GetScanLine(handler.outputBitmap, 1)[FI_RGBA_RED], 255) << target;
    EXPECT_EQ(FreeImage_GetScanLine(handler.outputBitmap, 0)[FI_RGBA_BLUE], 255) << target;
  }
}

TEST_F(SavePreparation, RefusesMissingImagesAndFormatsItCannotWrite) {
  EXPECT_FALSE(handler.PrepareForSaving("a.jpg", false, message));
  EXPECT_EQ(message, "Image data not allocated\n");
  FillOutput(4, 4, {0.2f, 0.2f, 0.2f, 1.0f});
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
  const test::SavedPhoto saved = RoundTrip("meta.jpg", photo, "meta_out.jpg");
  EXPECT_EQ(saved.exifOrientation, 1);
  EXPECT_NE(saved.xmpPacket.find("Camera X"), std::string::npos);
  EXPECT_EQ(saved.iccProfile, photo.iccProfile);
  EXPECT_TRUE(saved.hasThumbnail);
  EXPECT_EQ(handler.output->data, nullptr);  // freed once the bitmap was finished
}

TEST_F(SavePreparation, TheResolutionOutlivesTheDecodedBitmap) {
  FIBITMAP* bitmap = FreeImage_Allocate(32, 16, 24);
  FreeImage_SetDotsPerMeterX(bitmap, 11811);  // 300 dpi
  FreeImage_SetDotsPerMeterY(bitmap, 5906);   // 150 dpi
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, (folder / "dpi.png").c_str(), 0));
  FreeImage_Unload(bitmap);
  SaveCopy("dpi.png", "dpi_out.jpg");
  EXPECT_EQ(handler.sourceBitmap, nullptr);  // the photo lives on in its floats alone
  FIBITMAP* saved = FreeImage_Load(FIF_JPEG, (folder / "dpi_out.jpg").c_str(), 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(saved), 11811u);
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(saved), 5906u);
  FreeImage_Unload(saved);
}

TEST_F(SavePreparation, EveryOrientationRoundTripsInJpegAndTiff) {
  for (FREE_IMAGE_FORMAT format : {FIF_JPEG, FIF_TIFF}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      TestPhoto photo(format);
      SCOPED_TRACE("format " + std::to_string(format) + ", orientation " + std::to_string(orientation));
      photo.exifOrientation = orientation;
      photo.iccProfile = test::AdobeRgbProfile();
      const std::string name = 'o' + std::to_string(orientation) + (format == FIF_JPEG ? ".jpg" : ".tif");
      const test::SavedPhoto saved = RoundTrip(name, photo, "out_" + name);
      // The file holds the picture as it was stored, with its tag and profile.
      EXPECT_EQ(saved.width, photo.width);
      EXPECT_EQ(saved.height, photo.height);
      EXPECT_EQ(saved.exifOrientation, orientation);
      EXPECT_EQ(saved.iccProfile, photo.iccProfile);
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
  for (const char* target : {"turned.png", "turned.bmp"}) {
    SCOPED_TRACE(target);
    const test::SavedPhoto saved = RoundTrip("turned.jpg", photo, target);
    EXPECT_EQ(saved.width, photo.height);
    EXPECT_EQ(saved.height, photo.width);
    // Upright, the top-left quadrant shows the stored bottom-left one (blue).
    EXPECT_GT(saved.quadrants[0].b, 240);
    EXPECT_LT(saved.quadrants[0].r, 16);
    handler.ReleaseAll();
  }
  // The PNG's copy of the EXIF says so.
  const auto tags = test::ReadTagsWithExifTool({folder / "turned.png"}, {"Orientation"});
  EXPECT_EQ(tags[0].value("Orientation", 0), 1) << tags.dump();
}

TEST_F(SavePreparation, TiffKeepsDepthAlphaXmpAndProfile) {
  TestPhoto photo(FIF_TIFF, PhotoLayout::kRgb16);
  photo.iccProfile = test::AdobeRgbProfile();
  photo.xmpPacket = test::XmpPacketWithCreatorTool("Scanner Y");
  const test::SavedPhoto deep = RoundTrip("deep.tif", photo, "deep_out.tif");
  EXPECT_EQ(deep.type, FIT_RGB16);
  EXPECT_NE(deep.xmpPacket.find("Scanner Y"), std::string::npos);
  EXPECT_EQ(deep.iccProfile, photo.iccProfile);
  EXPECT_TRUE(deep.hasThumbnail);
  EXPECT_EQ(deep.quadrants[3].r, 255);
  handler.ReleaseAll();

  // 8 bits per channel with alpha count 32 bits per pixel: saved with 16.
  const TestPhoto rgba(FIF_TIFF, PhotoLayout::kRgba);
  const test::SavedPhoto withAlpha = RoundTrip("alpha.tif", rgba, "alpha_out.tif", true);
  EXPECT_EQ(withAlpha.type, FIT_RGBA16);
  EXPECT_EQ(withAlpha.alphas[1], test::QuadrantAlpha(rgba.width - 1, 0, rgba.width, rgba.height));
}

TEST_F(SavePreparation, PngGetsProfileAlphaAndXmp) {
  TestPhoto photo(FIF_PNG, PhotoLayout::kRgba);
  photo.iccProfile = test::AdobeRgbProfile();
  photo.xmpPacket = test::XmpPacketWithCreatorTool("Editor Z");
  const test::SavedPhoto saved = RoundTrip("alpha.png", photo, "alpha_out.png", true);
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
    const test::SavedPhoto saved = RoundTrip(c.source, TestPhoto(c.format, PhotoLayout::kGrey), c.target);
    EXPECT_EQ(saved.bitsPerPixel, c.bits);
    for (int q = 0; q < 4; ++q) {
      const int grey = test::QuadrantGrey(q % 2 ? 63 : 0, q < 2 ? 0 : 31, 64, 32);
      EXPECT_NEAR(saved.quadrants[q].r, grey, 2) << q;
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
  TestPhoto camera;
  camera.exifOrientation = 6;
  TestPhoto scan(FIF_TIFF, PhotoLayout::kRgb16);
  scan.exifOrientation = 8;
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
    photoTags.push_back("-ExifIFD:ExifImageWidth=" + std::to_string(c.photo.width));
    photoTags.push_back("-ExifIFD:ExifImageHeight=" + std::to_string(c.photo.height));
    test::WriteTagsWithExifTool(folder / c.source, photoTags);
    SaveCopy(c.source, c.target);
    handler.ReleaseAll();
    saved.push_back(folder / c.target);
  }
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
    EXPECT_EQ(file.value("Orientation", 1), c.orientation);
    EXPECT_EQ(file.value("ImageWidth", 0), c.upright ? c.photo.height : c.photo.width);
    EXPECT_EQ(file.value("ImageHeight", 0), c.upright ? c.photo.width : c.photo.height);
    EXPECT_EQ(file.value("ExifImageWidth", 0), file.value("ImageWidth", -1));
    EXPECT_EQ(file.value("ExifImageHeight", 0), file.value("ImageHeight", -1));
  }
  EXPECT_EQ(read[1].value("Comment", ""), "Shot in the studio");  // a JPEG's comment segment
  // A TIFF's thumbnail lies as its picture does.
  const auto thumbnails =
      test::ReadTagsWithExifTool({folder / "camera.tif", folder / "scan_out.tif"}, {"SubIFD:Orientation"});
  EXPECT_EQ(thumbnails[0].value("Orientation", 0), 6) << thumbnails.dump();
  EXPECT_EQ(thumbnails[1].value("Orientation", 0), 8) << thumbnails.dump();
}

TEST_F(SavePreparation, AFailedWriteLeavesTheExistingFileIntact) {
  const auto target = folder / "existing.jpg";
  test::WriteFile(target, "the photo that was there");
  FillOutput(256, 256, {0.3f, 0.6f, 0.9f, 1.0f});
  ASSERT_TRUE(handler.PrepareForSaving(target, false, message));
  ASSERT_TRUE(handler.FinishSaving(message));
  std::string reason;
  {
    test::ScopedFileSizeLimit fullDisk(64);
    EXPECT_FALSE(WriteBitmapFile(handler.outputBitmap, FIF_JPEG, handler.saveFlags, target, reason));
  }
  EXPECT_EQ(reason, "Cannot write " + target.string() + ": File too large");
  EXPECT_EQ(test::ReadFile(target), "the photo that was there");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace tarsel
