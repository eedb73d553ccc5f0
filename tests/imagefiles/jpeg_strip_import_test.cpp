// JPEG photos decoded band by band into their float image give what decoding
// the whole bitmap, turning it upright and importing it gave.
#include "imagefiles/jpeg_strip_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "imagefiles/exif_orientation.h"
#include "imagefiles/image_handler.h"
#include "imagefiles/photo_decoding.h"
#include "imagefiles/pixel_conversion.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

using test::PhotoLayout;
using test::TestPhoto;

// Every stored pixel lands where the image library's turn of the whole
// picture puts it.
TEST(StoredRowPlacement, AgreesWithTurningTheWholePicture) {
  // A 5 × 3 picture is not square, so orientations 5 to 8 swap width and height and show up any
  // mixed-up axis.
  constexpr int kWidth = 5, kHeight = 3;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    // Each pixel names itself: red its column, green its row (top row 0).
    BitmapPtr bitmap(FreeImage_Allocate(kWidth, kHeight, 24));
    for (int y = 0; y < kHeight; ++y) {
      // FreeImage keeps rows bottom-up, so top row y is scan line kHeight − 1 − y.
      BYTE* row = FreeImage_GetScanLine(bitmap.get(), kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x) {
        row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x);
        row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y);
      }
    }
    // The reference is the image library's turn of the whole picture to upright.
    ASSERT_TRUE(ApplyPictureTurn(bitmap, UprightTurn(orientation)));
    const int width = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
    for (int y = 0; y < kHeight; ++y) {
      // Pixel x of stored row y is expected at index start + x × step of the turned picture, read
      // top-down and row by row. For orientation 1 the picture stays as it is, so the checks pass
      // only with start 5y and step 1.
      const RowPlacement placement = StoredRowPlacement(orientation, kWidth, kHeight, y);
      for (int x = 0; x < kWidth; ++x) {
        const std::int64_t at = placement.start + x * placement.step;
        ASSERT_GE(at, 0);
        ASSERT_LT(at, std::int64_t{width} * height);
        const BYTE* pixel =
            FreeImage_GetScanLine(bitmap.get(), height - 1 - static_cast<int>(at / width)) + 3 * (at % width);
        EXPECT_EQ(pixel[FI_RGBA_RED], x) << x << "," << y;
        EXPECT_EQ(pixel[FI_RGBA_GREEN], y) << x << "," << y;
      }
    }
  }
}

// The float image of the whole-bitmap way: decoded, turned upright,
// imported, grey made RGB.
OwnedImage ImportedWhole(const std::filesystem::path& path, int orientation, std::string& damage,
                          unsigned& dotsPerMeterX) {
  // An image with no pixels comes back when the file does not open or does not decode, and the
  // test then fails on HasPixels.
  platform::ReadOnlyFile file;
  if (!file.Open(path)) return {};
  DecodedPhoto decoded = DecodePhoto(PhotoKind::kJpeg, file);
  if (decoded.bitmap == nullptr) return {};
  // A cut file still decodes but reports damage; the test expects the band way to name the same
  // damage.
  damage = decoded.damage;
  BitmapPtr bitmap = std::move(decoded.bitmap);
  // The resolution is read before the turn, to compare with the source resolution the handler
  // reports.
  dotsPerMeterX = FreeImage_GetDotsPerMeterX(bitmap.get());
  OwnedImage image;
  const int channels = ChannelCountOfBitmap(bitmap.get());
  // Pixels are imported only if the turn succeeds and the image allocates; otherwise the image is
  // returned empty.
  if (TurnUpright(bitmap, orientation) &&
      image.AllocateWithSpare(static_cast<int>(FreeImage_GetWidth(bitmap.get())),
                              static_cast<int>(FreeImage_GetHeight(bitmap.get())), channels, 1)) {
    ImportPixels(FreeImage_GetBits(bitmap.get()), image, 8, FreeImage_GetPitch(bitmap.get()), channels, FI_RGBA_RED,
                 FI_RGBA_GREEN, FI_RGBA_BLUE, true);
    // A grey photo gives one channel and is made RGB, because the band import is expected to have
    // 3 channels.
    if (channels == 1) image.ConvertToRgb();
  }
  return image;
}

TEST(JpegBandImport, GivesThePixelsOfTheWholeBitmapWayInEveryCase) {
  test::ScratchFolder folder("jpeg-bands");
  struct Case {
    const char* name;
    PhotoLayout layout;
    int orientation;
    bool progressive;
    double kept;  // the share of the file's bytes kept: below 1, it is cut short
  };
  // 45 × 53: bands of 16 rows and a short last one; rows and columns that
  // fill no whole block.
  const Case cases[] = {
      {"upright.jpg", PhotoLayout::kRgb, 1, false, 1},      {"mirrored.jpg", PhotoLayout::kRgb, 2, false, 1},
      {"half-turn.jpg", PhotoLayout::kRgb, 3, false, 1},    {"flipped.jpg", PhotoLayout::kRgb, 4, false, 1},
      {"transposed.jpg", PhotoLayout::kRgb, 5, false, 1},   {"quarter.jpg", PhotoLayout::kGrey, 6, false, 1},
      {"transverse.jpg", PhotoLayout::kRgb, 7, false, 1},   {"other-quarter.jpg", PhotoLayout::kRgb, 8, true, 1},
      {"grey.jpg", PhotoLayout::kGrey, 1, true, 1},         {"cut.jpg", PhotoLayout::kRgb, 6, false, 0.6},
      {"cut-progressive.jpg", PhotoLayout::kRgb, 1, true, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder / c.name;
    // The photo is written again for each case and takes that case's orientation and scan mode.
    TestPhoto photo(FIF_JPEG, c.layout, 45, 53);
    photo.exifOrientation = c.orientation;
    photo.progressive = c.progressive;
    test::WriteTestPhoto(path, photo);
    const bool cut = c.kept < 1;
    // Cuts the file to the kept share, rounded down by the cast: 0.6 keeps 60% of its bytes.
    if (cut) std::filesystem::resize_file(path, static_cast<std::uintmax_t>(std::filesystem::file_size(path) * c.kept));

    std::string wholeDamage;
    unsigned dotsPerMeterX = 0;
    const OwnedImage whole = ImportedWhole(path, c.orientation, wholeDamage, dotsPerMeterX);
    ASSERT_TRUE(whole.HasPixels());
    // A cut file must come with damage from the whole way, and an uncut one with none.
    EXPECT_EQ(!wholeDamage.empty(), cut) << wholeDamage;

    // What a watcher hears: the image before its first row, then each row
    // once it holds its last value (kept as it was then), unless the photo is
    // turned a quarter.
    ImageHandler handler;
    // rowsPlaced takes this lock, so calls from more than one thread append to the record without
    // racing.
    std::mutex lock;
    int starts = 0;
    std::vector<std::vector<float>> rowsWhenTold;
    DecodeWatcher watcher;
    // started sizes the record to one empty list per row of the image; it must be called exactly
    // once.
    watcher.started = [&](const ImageBuffer& image) {
      ++starts;
      rowsWhenTold.assign(static_cast<std::size_t>(image.height), {});
    };
    // Rows arrive as a half-open range [begin, end) of the upright image.
    watcher.rowsPlaced = [&](std::int64_t begin, std::int64_t end) {
      std::lock_guard guard(lock);
      for (std::int64_t y = begin; y < end; ++y) {
        // Each row holds whole.width × 3 floats, since the band image is RGB and as wide as the
        // whole image (checked below).
        const std::int64_t rowValues = std::int64_t{whole.width} * 3;
        const float* row = handler.image.data + y * rowValues;
        // The mark divides one telling from the next, so a row told twice holds two marks and
        // fails against the single mark expected.
        rowsWhenTold[static_cast<std::size_t>(y)].push_back(-1.0f);  // one mark per telling
        rowsWhenTold[static_cast<std::size_t>(y)].insert(rowsWhenTold[static_cast<std::size_t>(y)].end(), row,
                                                           row + rowValues);
      }
    };

    bool failed = false;
    std::string message;
    ASSERT_TRUE(handler.LoadFile(path, nullptr, true, failed, message, &watcher)) << message;
    const ImageBuffer& bands = handler.image;
    EXPECT_EQ(starts, 1);
    // Orientations 5 to 8 swap the axes, and for them no row may be told at all.
    const bool turnedAQuarter = c.orientation >= 5;
    for (std::int64_t y = 0; y < whole.height; ++y) {
      const std::vector<float>& told = rowsWhenTold[static_cast<std::size_t>(y)];
      if (turnedAQuarter) {
        EXPECT_TRUE(told.empty()) << "row " << y;
        continue;
      }
      // Each row must be told once, holding the final values of the whole way, so it was not told
      // before it was finished.
      std::vector<float> expected{-1.0f};
      expected.insert(expected.end(), whole.data + y * whole.width * 3, whole.data + (y + 1) * whole.width * 3);
      EXPECT_EQ(told, expected) << "row " << y;
    }
    ASSERT_EQ(bands.width, whole.width);
    ASSERT_EQ(bands.height, whole.height);
    ASSERT_EQ(bands.channels, 3);
    // The bit depth follows the stored photo: 8 for grey, even though the image is made RGB.
    EXPECT_EQ(handler.bitsPerPixel, c.layout == PhotoLayout::kGrey ? 8 : 24);
    EXPECT_EQ(handler.appliedOrientation, c.orientation);
    ASSERT_TRUE(handler.sourceResolution.has_value());
    EXPECT_EQ(handler.sourceResolution->dotsPerMeterX, dotsPerMeterX);
    // Floats are compared for exact equality, and the first difference stops the case.
    for (std::int64_t i = 0; i < whole.ValueCount(); ++i) ASSERT_EQ(bands.data[i], whole.data[i]) << "value " << i;
    if (cut) {
      // For a cut file the message must carry the damage the whole way found.
      EXPECT_NE(message.find("is damaged, parts of it may be missing: " + wholeDamage), std::string::npos) << message;
    } else {
      EXPECT_FALSE(failed) << message;
    }
    // Frees the loaded image before the next case.
    handler.ReleaseAll();
  }
}

}  // namespace
}  // namespace tarsel
