// Metadata written into a just-encoded JPEG: the metadata library writes the
// file's header, and the compressed picture follows as the encoder made it.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/jpeg_markers.h"
#include "imagefiles/metadata_embedding.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The decoded pixels of a JPEG file, row by row.
std::vector<std::uint8_t> PixelsOf(const std::filesystem::path& path) {
  FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, path.c_str(), 0);
  if (bitmap == nullptr) return {};
  std::vector<std::uint8_t> pixels;
  for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
    const BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    // FreeImage_GetLine is the row's width in bytes without padding, so the two files compare
    // pixels only.
    pixels.insert(pixels.end(), row, row + FreeImage_GetLine(bitmap));
  }
  FreeImage_Unload(bitmap);
  return pixels;
}

TEST(MetadataEmbedding, AJpegsPictureIsWrittenAsEncodedBehindTheMetadata) {
  test::ScratchFolder folder("embedding");
  test::TestPhoto source;
  // The source carries orientation 6; the saved file is expected to carry 1.
  source.exifOrientation = 6;
  source.xmpPacket = test::XmpPacketWithCreatorTool("Camera X");
  test::WriteTestPhoto(folder / "source.jpg", source);
  std::string problems;
  const PhotoMetadata metadata = ReadPhotoMetadata((folder / "source.jpg").string(), problems);
  // Reading the source's metadata must report no problems before it is embedded.
  ASSERT_TRUE(problems.empty()) << problems;

  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "several scans" : "one scan");
    test::TestPhoto plain(FIF_JPEG, test::PhotoLayout::kRgb, 48, 40);
    plain.progressive = progressive;
    test::WriteTestPhoto(folder / "encoded.jpg", plain);
    const std::vector<std::uint8_t> encoded = BytesOf(test::ReadFile(folder / "encoded.jpg"));
    // FirstScanOffset gives the offset of the start-of-scan marker, and 0 when there is none.
    const std::size_t scan = FirstScanOffset(encoded.data(), encoded.size());
    ASSERT_NE(scan, 0u);

    MetadataEmbedding embedding;
    std::string reason;
    // Embed must report kWritten; otherwise reason says why.
    ASSERT_EQ(embedding.Embed(metadata, SavedPicture{48, 40, 1}, encoded, reason),
              MetadataEmbedding::Outcome::kWritten)
        << reason;
    // The first piece is the header the metadata library writes, and the second is the encoder's
    // data from the first scan on. Joined, they make the saved file.
    const auto pieces = embedding.Pieces();
    // Not copied: the encoder's own bytes from the first scan to the end.
    EXPECT_EQ(pieces[1].data(), encoded.data() + scan);
    EXPECT_EQ(pieces[1].size(), encoded.size() - scan);

    std::string file(reinterpret_cast<const char*>(pieces[0].data()), pieces[0].size());
    file.append(reinterpret_cast<const char*>(pieces[1].data()), pieces[1].size());
    test::WriteFile(folder / "saved.jpg", file);
    const test::SavedPhoto saved = test::ReadSavedPhoto(folder / "saved.jpg");
    EXPECT_EQ(saved.exifOrientation, 1) << "the orientation the picture is stored in";
    EXPECT_NE(saved.xmpPacket.find("Camera X"), std::string::npos);
    // The compressed picture is the same, so the decoded pixels must match exactly.
    EXPECT_EQ(PixelsOf(folder / "saved.jpg"), PixelsOf(folder / "encoded.jpg"));
  }
}

// Where the segments lead to a whole scan header, and where they do not.
TEST(JpegMarkers, FirstScanOffset) {
  // The length 4 counts its own two bytes plus 'x' and 'y', making the segment 6 bytes.
  const std::vector<std::uint8_t> app0 = {0xFF, 0xE0, 0x00, 0x04, 'x', 'y'};
  // A length of 3 covers its own bytes and one header byte; the 0x55 after it is coded data.
  const std::vector<std::uint8_t> sos = {0xFF, 0xDA, 0x00, 0x03, 0x01, 0x55};  // header, then coded data
  // Each built file starts with FF D8, so a scan after app0 begins at 2 + 6 = 8.
  const auto file = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xD8};
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  // FF FF before FF DA puts the scan at 10, the FF directly before DA.
  const std::vector<std::uint8_t> filled = {0xFF, 0xFF};
  // A restart marker has no length, so it ends the search before any scan.
  const std::vector<std::uint8_t> restart = {0xFF, 0xD0, 0x00, 0x04};
  const std::vector<std::uint8_t> tooShort = {0xFF, 0xE1, 0x00, 0x01};
  const std::vector<std::uint8_t> notAMarker = {0x12, 0x34, 0x00, 0x04};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t scan;
  } cases[] = {
      {"a segment, then the scan", file({app0, sos}), 8},
      {"fill bytes before a marker", file({app0, filled, sos}), 10},
      {"the scan header cut short", file({app0, {0xFF, 0xDA, 0x00, 0x08, 0x01}}), 0},
      {"a segment running past the end", file({{0xFF, 0xE0, 0x40, 0x00}, sos}), 0},
      {"a restart marker before the scan", file({restart, sos}), 0},
      {"a length below its own two bytes", file({tooShort, sos}), 0},
      {"bytes that are no marker", file({notAMarker, sos}), 0},
      {"no start of image", {0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xDA, 0x00, 0x02}, 0},
      {"no scan at all", file({app0, {0xFF, 0xD9}}), 0},
  };
  // The callback must see each marker once and only the markers, E0 then DA; fill bytes are not
  // reported.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<unsigned> seen;
    EXPECT_EQ(FirstScanOffset(test.bytes.data(), test.bytes.size(),
                              [&seen](unsigned marker, std::size_t) { seen.push_back(marker); }),
              test.scan);
    if (test.scan != 0) {
      EXPECT_EQ(seen, (std::vector<unsigned>{0xE0, 0xDA}));
    }
  }
}

}  // namespace
}  // namespace tarsel
