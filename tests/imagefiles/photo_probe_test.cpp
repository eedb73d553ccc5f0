/*
 * These tests check how a photo's kind is told. PhotoKindOfContent looks only at a file's first
 * bytes. ProbePhotoFile opens a path and reports ok, a kind and a message naming the file.
 */
#include "imagefiles/photo_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

// The span views the string's bytes in place and stays valid only while that string lives.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Both TIFF byte orders are accepted, and so is "II+", BigTIFF's signature. A two-byte JPEG start
// is too short to tell, and empty input gives no kind.
TEST(PhotoKindOfContent, KnowsTheFourKindsByTheirSignaturesOnly) {
  struct Case {
    std::string head;
    std::optional<PhotoKind> kind;
  };
  const Case cases[] = {
      {"\xFF\xD8\xFF\xE0", PhotoKind::kJpeg},
      {std::string("\x89PNG\r\n\x1A\n", 8), PhotoKind::kPng},
      {std::string("II*\0", 4), PhotoKind::kTiff},
      {std::string("MM\0*", 4), PhotoKind::kTiff},
      {std::string("II+\0", 4), PhotoKind::kTiff},
      {"BM\x36\x00", PhotoKind::kBmp},
      {"GIF89a", std::nullopt},
      {std::string("\0\0\1\0", 4), std::nullopt},  // icon
      {"8BPS", std::nullopt},                      // layered document
      {"/* XPM */", std::nullopt},
      {"\xFF\xD8", std::nullopt},  // too short to tell
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PhotoKindOfContent(BytesOf(c.head)), c.kind) << c.head;
}

// A GIF named .jpg is refused by its content, with the full path in the message. A missing file's
// message names it, and a folder is refused.
TEST(ProbePhotoFile, TellsAPhotoFromWhatOnlyLooksLikeOne) {
  test::ScratchFolder folder;
  test::WriteTestPhoto(folder / "photo.png", test::TestPhoto(FIF_PNG));
  const PhotoProbe photo = ProbePhotoFile(folder / "photo.png");
  EXPECT_TRUE(photo.ok) << photo.message;
  EXPECT_EQ(photo.kind, PhotoKind::kPng);

  test::WriteFile(folder / "animation.jpg", "GIF89a\x01\x00\x01\x00");
  const PhotoProbe named = ProbePhotoFile(folder / "animation.jpg");
  EXPECT_FALSE(named.ok);
  EXPECT_EQ(named.message, (folder / "animation.jpg").string() + " is not a JPEG, PNG, TIFF or BMP photo");

  const PhotoProbe missing = ProbePhotoFile(folder / "missing.jpg");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find("missing.jpg"), std::string::npos);

  EXPECT_FALSE(ProbePhotoFile(folder.path()).ok);
}

}  // namespace
}  // namespace tarsel
