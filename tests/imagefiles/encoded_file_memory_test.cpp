#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "imagefiles/bitmap_writing.h"
#include "imagefiles/encoded_file_memory.h"
#include "imagefiles/image_handler.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {

std::vector<std::uint8_t> BytesOf(const EncodedFileMemory& memory) {
  return {memory.Bytes().begin(), memory.Bytes().end()};
}

TEST(EncodedFileMemory, BytesSkippedBySeekingPastTheEndReadAsZeros) {
  EncodedFileMemory memory;
  // Dirties the memory beyond what the seeks below leave unwritten, as an
  // encoder's earlier, longer file would.
  const std::vector<std::uint8_t> dirt(300, 0xAB);
  ASSERT_TRUE(memory.Write(dirt.data(), dirt.size()));
  ASSERT_TRUE(memory.Save(nullptr, FIF_TIFF, 0) == false);  // starts a new file, which fails at once
  EXPECT_TRUE(memory.Bytes().empty());

  ASSERT_TRUE(memory.Write("ab", 2));
  ASSERT_TRUE(memory.Seek(5, SEEK_SET));
  ASSERT_TRUE(memory.Write("c", 1));
  EXPECT_EQ(BytesOf(memory), (std::vector<std::uint8_t>{'a', 'b', 0, 0, 0, 'c'}));
  // Relative seeks; a write inside the file changes only its own bytes.
  ASSERT_TRUE(memory.Seek(-5, SEEK_CUR));
  ASSERT_TRUE(memory.Write("X", 1));
  ASSERT_TRUE(memory.Seek(2, SEEK_END));
  EXPECT_EQ(memory.Tell(), 8);
  ASSERT_TRUE(memory.Write("d", 1));
  EXPECT_EQ(BytesOf(memory), (std::vector<std::uint8_t>{'a', 'X', 0, 0, 0, 'c', 0, 0, 'd'}));
  // A seek before the start is refused and moves nothing.
  EXPECT_FALSE(memory.Seek(-1, SEEK_SET));
  EXPECT_EQ(memory.Tell(), 9);

  // Reads stop at the end, also from beyond it.
  char read[4] = {};
  ASSERT_TRUE(memory.Seek(7, SEEK_SET));
  EXPECT_EQ(memory.Read(read, sizeof read), 2u);
  EXPECT_EQ(std::string(read, 2), std::string("\0d", 2));
  ASSERT_TRUE(memory.Seek(20, SEEK_SET));
  EXPECT_EQ(memory.Read(read, sizeof read), 0u);
  EXPECT_EQ(memory.Bytes().size(), 9u);
}

// The byte ranges that a classic TIFF's structures point to: the header,
// every directory (the chain, sub-directories and the EXIF, GPS and
// interoperability ones),
// each tag's values stored outside its entry, the strips and tiles, and an
// EXIF thumbnail. Little- or big-endian.
class TiffLayout {
 public:
  explicit TiffLayout(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < 8) return;
    bigEndian_ = bytes_[0] == 'M';
    Cover(0, 8);
    for (std::uint64_t ifd = Number(4, 4); ifd != 0 && ifd + 2 <= bytes_.size();) ifd = Walk(ifd);
  }

  const std::vector<std::uint64_t>& Directories() const { return directories_; }

  // Offsets of the bytes that nothing points to.
  std::vector<std::uint64_t> Unreferenced() const {
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = 0; i < bytes_.size(); ++i)
      if (!covered_.count(i)) offsets.push_back(i);
    return offsets;
  }

  std::uint8_t At(std::uint64_t offset) const { return bytes_[offset]; }

 private:
  std::uint64_t Number(std::uint64_t at, int size) const {
    std::uint64_t value = 0;
    for (int i = 0; i < size && at + i < bytes_.size(); ++i) {
      const std::uint64_t byte = bytes_[at + i];
      value |= bigEndian_ ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
    }
    return value;
  }

  void Cover(std::uint64_t at, std::uint64_t count) {
    for (std::uint64_t i = at; i < at + count && i < bytes_.size(); ++i) covered_.insert(i);
  }

  // Covers the directory at `at` and what it points to; the next one's offset.
  std::uint64_t Walk(std::uint64_t at) {
    if (std::find(directories_.begin(), directories_.end(), at) != directories_.end()) return 0;
    directories_.push_back(at);
    static const std::map<std::uint64_t, int> kTypeSizes = {{1, 1}, {2, 1}, {3, 2},  {4, 4},  {5, 8},  {6, 1},
                                                            {7, 1}, {8, 2}, {9, 4}, {10, 8}, {11, 4}, {12, 8},
                                                            {13, 4}};
    const std::uint64_t entries = Number(at, 2);
    Cover(at, 2 + 12 * entries + 4);
    std::map<std::uint64_t, std::vector<std::uint64_t>> values;
    for (std::uint64_t e = 0; e < entries; ++e) {
      const std::uint64_t entry = at + 2 + 12 * e;
      const std::uint64_t tag = Number(entry, 2), type = Number(entry + 2, 2), count = Number(entry + 4, 4);
      const auto typeSize = kTypeSizes.find(type);
      const int size = typeSize == kTypeSizes.end() ? 1 : typeSize->second;
      std::uint64_t where = entry + 8;
      if (count * size > 4) {
        where = Number(entry + 8, 4);
        Cover(where, count * size);
      }
      if (type == 3 || type == 4 || type == 13)
        for (std::uint64_t i = 0; i < count && i < 4096; ++i) values[tag].push_back(Number(where + i * size, size));
    }
    const auto pairs = [&](std::uint64_t offsets, std::uint64_t counts) {
      for (std::size_t i = 0; i < values[offsets].size() && i < values[counts].size(); ++i)
        Cover(values[offsets][i], values[counts][i]);
    };
    pairs(273, 279);  // strips
    pairs(324, 325);  // tiles
    pairs(513, 514);  // EXIF thumbnail
    for (std::uint64_t pointer : {330, 34665, 34853, 40965})
      for (std::uint64_t ifd : values[pointer]) Walk(ifd);
    return Number(at + 2 + 12 * entries, 4);
  }

  std::vector<std::uint8_t> bytes_;
  bool bigEndian_ = false;
  std::set<std::uint64_t> covered_;
  std::vector<std::uint64_t> directories_;
};

// Memory from malloc comes filled with a byte that is not 0 while this
// lives (as freed memory so often does), so that a file that takes in
// memory it never wrote shows it.
class DirtyMallocMemory {
 public:
  DirtyMallocMemory() { mallopt(M_PERTURB, 0x5A); }
  ~DirtyMallocMemory() { mallopt(M_PERTURB, 0); }
};

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// libtiff puts directories and tag values on even offsets by seeking past
// odd ends; the bytes it skips must not carry leftover memory into the file.
TEST(EncodedFileMemory, SavedTiffsHoldNothingButWhatTheirStructuresPointTo) {
  test::ScratchFolder folder("tiff-gaps");
  // Compressed strips of odd lengths leave skipped bytes before the data
  // after them. Without EXIF, IPTC or XMP the file is the encoder's as it
  // is; with them, the metadata library writes it again.
  test::TestPhoto withMetadata(FIF_TIFF);
  withMetadata.exifOrientation = 1;
  withMetadata.xmpPacket = test::XmpPacketWithCreatorTool("Scanner Q");
  withMetadata.iccProfile = test::AdobeRgbProfile();
  test::WriteTestPhoto(folder / "meta.tif", withMetadata);
  test::TestPhoto profileOnly(FIF_TIFF);
  profileOnly.iccProfile = test::AdobeRgbProfile();
  test::WriteTestPhoto(folder / "plain.tif", profileOnly);

  for (const char* name : {"plain.tif", "meta.tif"}) {
    SCOPED_TRACE(name);
    const DirtyMallocMemory dirty;
    ImageHandler handler;
    bool failed = false;
    std::string message, warning, reason;
    ASSERT_TRUE(handler.LoadFile(folder / name, nullptr, false, failed, message)) << message;
    const ImageBuffer& photo = handler.image;
    ASSERT_TRUE(handler.output.Allocate(photo.width, photo.height, 4));
    for (std::int64_t i = 0; i < photo.PixelCount(); ++i) {
      std::memcpy(handler.output->data + 4 * i, photo.data + 3 * i, 3 * sizeof(float));
      handler.output->data[4 * i + 3] = 1.0f;
    }
    const std::filesystem::path target = folder / (std::string("out_") + name);
    ASSERT_TRUE(handler.PrepareForSaving(target, false, message)) << message;
    ASSERT_TRUE(handler.FinishSaving(message)) << message;
    ASSERT_TRUE(handler.WriteOutputFile(target, warning, reason)) << reason;
    handler.UnloadOutputBitmap();
    handler.ReleaseAll();

    const TiffLayout layout(ReadWholeFile(target));
    ASSERT_FALSE(layout.Directories().empty());
    const std::vector<std::uint64_t> skipped = layout.Unreferenced();
    EXPECT_FALSE(skipped.empty());  // else this file shows nothing
    for (std::uint64_t offset : skipped) EXPECT_EQ(layout.At(offset), 0) << "at " << offset;
  }
}

}  // namespace
}  // namespace tarsel
