/*
 * Checks the on-disk cache of blobs from the cloud service: the keystream scrambler and its seeds,
 * the three cache files a loaded cache writes and Load reads back, the parsers that keep every
 * entry before the first damaged one, and the LUT decoder that builds a float table only from a
 * blob that holds the whole grid. Saving happens when a CloudCache is destroyed, so each test
 * checks the files only after the cache's scope has closed. The fixture points XDG_DATA_HOME at a
 * scratch folder, and File() names the cache files inside it.
 */
#include "online/cloud_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "online/keystream_scrambler.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// Runs the scrambler over count zero bytes, so the result shows what it adds at each position,
// apart from any text.
std::string Keystream(std::string_view key, std::size_t count) {
  std::string zeros(count, '\0');
  ApplyKeystreamToText(zeros, key);
  return zeros;
}

// Lets expected byte sequences be written as numbers 0–255, each cast to one char, with embedded
// zeros kept.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// A LUT blob of `length` bytes with grid size `n` and its first point set.
std::string LutBlob(std::size_t length, std::int32_t n) {
  std::string blob(length, '\0');
  // Stores n little-endian in bytes 12–15, so n = 6 gives 06 00 00 00.
  for (int i = 0; i < 4; ++i) blob[12 + i] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xFF);
  // Bytes 88–90 hold the first point's three channels, written only when the blob is long enough
  // to contain them.
  if (length >= 91) blob.replace(88, 3, Bytes({255, 0, 128}));
  return blob;
}

// Each test keeps the cache in a data folder of its own.
class CloudCacheFiles : public testing::Test {
 protected:
  CloudCacheFiles() { environment.Set("XDG_DATA_HOME", data.path().string()); }
  // The cache files sit in a fixed two-level subfolder of the data folder; File("") ends in an
  // empty component, so its parent_path is that subfolder itself.
  fs::path File(const char* name) const { return data.path() / "Cubrio" / "TintVault" / name; }

  test::ScratchFolder data{"data"};
  test::ScopedEnvironment environment;
};

TEST(CloudCacheScrambler, SeedsAndKeystreamFollowTheKey) {
  EXPECT_EQ(DeriveScramblerSeeds("").s, 123u);
  EXPECT_EQ(DeriveScramblerSeeds("").t, 456u);
  EXPECT_EQ(DeriveScramblerSeeds("ab").s, 15842u);  // 123 × 128 + 'b'
  EXPECT_EQ(DeriveScramblerSeeds("ab").t, 58465u);  // 456 × 128 + 'a'
  // The record key's seeds and first keystream bytes are pinned, so a change to the derivation
  // shows here as a failure rather than as cache files that no longer read back.
  EXPECT_EQ(DeriveScramblerSeeds(kCacheRecordKey).s, 4257889170158u);
  EXPECT_EQ(DeriveScramblerSeeds(kCacheRecordKey).t, 958167393u);
  // Seeds stay within 63 bits however long the key.
  EXPECT_LT(DeriveScramblerSeeds(std::string(100, '\xff')).s, 1ull << 63);
  EXPECT_EQ(Keystream("", 4), Bytes({72, 216, 154, 244}));
  EXPECT_EQ(Keystream(kCacheRecordKey, 4), Bytes({49, 166, 14, 63}));

  // Scrambling twice with the same key restores the text, including 0x01 and 0xFF, so one function
  // both scrambles and unscrambles.
  std::string text = "cache data \x01\xff";
  ApplyKeystreamToText(text, kCacheNameKey);
  EXPECT_NE(text, "cache data \x01\xff");
  ApplyKeystreamToText(text, kCacheNameKey);
  EXPECT_EQ(text, "cache data \x01\xff");
}

TEST_F(CloudCacheFiles, ThreeFilesRoundTripWithSortedKeys) {
  {
    CloudCache cache;
    cache.Load();  // no files yet: nothing, silently
    EXPECT_TRUE(cache.loaded);
    EXPECT_TRUE(cache.lutBlobs.empty());
    // The keys make order matter: -3 must be written before 7, and one icon name is longer than
    // 255 bytes so that truncation is exercised.
    cache.lutBlobs[7] = {LutBlob(1000, 6)};
    cache.lutBlobs[-3] = {"short lut"};
    cache.packBlobs[2] = {std::string("pack\0bytes", 10)};
    cache.iconBlobs["star.png"] = {"icon bytes"};
    cache.iconBlobs[std::string(300, 'n')] = {"long name"};
  }
  // Sorted keys: -3 comes first; records are scrambled, not plain.
  const std::string lut = test::ReadFile(File("cachelt"));
  // Traced layout: a 4-byte little-endian count of 2, then the first key -3 in two's complement,
  // FD FF FF FF, then the record's magic.
  EXPECT_EQ(lut.substr(0, 8), Bytes({2, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(lut.substr(8, 4), "EtSM");
  EXPECT_EQ(lut.find("short lut"), std::string::npos);

  CloudCache cache;
  cache.Load();
  ASSERT_EQ(cache.lutBlobs.size(), 2u);
  EXPECT_EQ(cache.lutBlobs[7].data, LutBlob(1000, 6));
  EXPECT_EQ(cache.lutBlobs[-3].data, "short lut");
  EXPECT_EQ(cache.packBlobs[2].data, std::string("pack\0bytes", 10));
  ASSERT_EQ(cache.iconBlobs.size(), 2u);
  EXPECT_EQ(cache.iconBlobs["star.png"].data, "icon bytes");
  EXPECT_EQ(cache.iconBlobs[std::string(255, 'n')].data, "long name") << "names keep their first 255 bytes";
  // Load decodes each LUT blob into lutEntries: the 1000-byte blob with n = 6 gets a table, and
  // the 9-byte text still gets an entry, but one without a table.
  ASSERT_EQ(cache.lutEntries.size(), 2u);
  EXPECT_TRUE(cache.lutEntries[7].hasTable);
  EXPECT_FALSE(cache.lutEntries[-3].hasTable);
}

// The cache holds what the service sent: only the user's private files are
// read back, and every save makes one.
TEST_F(CloudCacheFiles, OnlyPrivateFilesOfTheUserAreLoadedAndSavesArePrivate) {
  {
    CloudCache cache;
    cache.Load();
    cache.lutBlobs[1] = {"lut"};
    cache.packBlobs[2] = {"pack"};
    cache.iconBlobs["i"] = {"icon"};
  }
  // Every save leaves each of the three files with mode 0600.
  for (const char* name : {"cachelt", "cacheps", "cacheic"})
    EXPECT_EQ(fs::status(File(name)).permissions(), fs::perms(0600)) << name;

  // Others may change the LUT file, the pack file is a link to a private
  // file elsewhere, and a FIFO takes the icons' place: none is read.
  fs::permissions(File("cachelt"), fs::perms(0666));
  // The link's target stays a private regular file, so only the link itself can make Load refuse
  // it.
  fs::rename(File("cacheps"), data / "elsewhere");
  fs::create_symlink(data / "elsewhere", File("cacheps"));
  fs::remove(File("cacheic"));
  // Opening a FIFO for reading blocks until a writer appears; Load must still return, with all
  // three maps empty.
  ASSERT_EQ(mkfifo(File("cacheic").c_str(), 0600), 0);
  CloudCache cache;
  cache.Load();
  EXPECT_TRUE(cache.lutBlobs.empty());
  EXPECT_TRUE(cache.packBlobs.empty());
  EXPECT_TRUE(cache.iconBlobs.empty());
}

TEST_F(CloudCacheFiles, DamagedFilesKeepTheEntriesBeforeTheDamage) {
  IdBlobMap three{{1, {"one"}}, {2, {"two"}}, {3, {"three"}}};
  // Layout the offsets below rely on: a 4-byte count, then for each entry a 4-byte key, a 4-byte
  // magic, a 4-byte length and the data.
  const std::string good = SerializeIdCacheFile(three);
  const std::size_t entry = 4 + 4 + 4 + 3;  // key, magic, length, "one"
  std::string badMagic = good;
  badMagic[4 + entry + 4] = 'X';  // the second entry's magic
  std::string negative = good;
  // Offset 4 + entry + 8 is the second entry's length field; four FF bytes read as -1.
  negative.replace(4 + entry + 8, 4, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  std::string emptyRecord = good;
  // A zero length counts as damage too, so only the first entry survives.
  emptyRecord.replace(4 + entry + 8, 4, Bytes({0, 0, 0, 0}));
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t entries;
  };
  // Cutting two bytes off the end leaves "three" incomplete, so 2 of 3 entries remain; a count
  // with no records yields 0.
  const Case cases[] = {
      {"whole", good, 3},
      {"cut in the last record", good.substr(0, good.size() - 2), 2},
      {"cut after the second key", good.substr(0, 4 + entry + 4), 1},
      {"wrong magic", badMagic, 1},
      {"negative length", negative, 1},
      {"empty record", emptyRecord, 1},
      {"count only", good.substr(0, 4), 0},
      {"empty file", "", 0},
  };
  for (const Case& c : cases) {
    IdBlobMap map;
    ParseIdCacheFile(c.bytes, map);
    EXPECT_EQ(map.size(), c.entries) << c.name;
    // Whatever survives includes the first entry, so parsing stops at the damage instead of
    // skipping over it.
    if (!map.empty()) {
      EXPECT_EQ(map[1].data, "one") << c.name;
    }
  }

  const std::string icons = SerializeNamedCacheFile({{"a", {"1"}}, {"b", {"2"}}});
  // Cutting 100 bytes off the end damages only the second named entry, so one name remains.
  for (const auto& [bytes, entries] : {std::pair{icons, 2u}, std::pair{icons.substr(0, icons.size() - 100), 1u}}) {
    NamedBlobMap map;
    ParseNamedCacheFile(bytes, map);
    EXPECT_EQ(map.size(), entries);
  }
}

TEST_F(CloudCacheFiles, LutBlobsDecodeOnlyWithTheirWholeGrid) {
  struct Case {
    std::size_t length;
    std::int32_t n;
    bool decodes;
    std::int32_t lengthPerPoint;
  };
  // Traced: 1000 bytes with n = 7 leave 912 after the 88 bytes before the first point, which is 2
  // per point for 343 points, too few for a table; 3 × 8³ + 88 gives exactly 3 per point, which
  // decodes. For 0, 257 and -1, lengthPerPoint stays 0.
  for (const Case& c : {Case{999, 6, false, 0}, Case{1000, 6, true, 4}, Case{1000, 7, false, 2},
                        Case{1000, 0, false, 0}, Case{1000, 257, false, 0}, Case{1000, -1, false, 0},
                        Case{3 * 8 * 8 * 8 + 88, 8, true, 3}}) {
    const LutEntry entry = DecodeLutBlob(LutBlob(c.length, c.n));
    EXPECT_EQ(entry.hasTable, c.decodes) << c.length << " " << c.n;
    EXPECT_EQ(entry.gridSize, c.decodes ? c.n : 0);
    EXPECT_EQ(entry.tableGridSize, c.decodes ? c.n : 0);
    EXPECT_EQ(entry.lengthPerPoint, c.lengthPerPoint) << c.length << " " << c.n;
    // A decoded table always holds four floats per point, whether the blob had 3 or 4 bytes per
    // point.
    EXPECT_EQ(entry.table.size(), c.decodes ? 4u * c.n * c.n * c.n : 0u);
  }
  const LutEntry entry = DecodeLutBlob(LutBlob(1000, 6));
  // The bytes 255, 0, 128 become 1, 0 and 128/255 ≈ 0.50196; table[3] is 1 although the blob's
  // fourth byte is 0.
  EXPECT_FLOAT_EQ(entry.table[0], 1.0f);
  EXPECT_FLOAT_EQ(entry.table[1], 0.0f);
  EXPECT_NEAR(entry.table[2], 0.50196f, 1e-5);
  EXPECT_FLOAT_EQ(entry.table[3], 1.0f);
}

TEST_F(CloudCacheFiles, OnlyALoadedCacheWithEntriesWritesAndFailuresStayInside) {
  fs::create_directories(File("").parent_path());
  test::WriteFile(File("cacheps"), "kept");
  {
    // Never loaded, so loaded stays false, and the existing pack file must survive untouched
    // despite the new entry.
    CloudCache notLoaded;
    notLoaded.packBlobs[1] = {"x"};
  }
  {
    CloudCache loadedButEmpty;
    // Loaded but with no entries: no file is written, not even an empty one.
    loadedButEmpty.loaded = true;
  }
  EXPECT_EQ(test::ReadFile(File("cacheps")), "kept");
  EXPECT_FALSE(fs::exists(File("cachelt")));

  // A data folder that cannot hold the cache: one line, no exception.
  test::WriteFile(data.path() / "file", "");
  // With XDG_DATA_HOME set to a regular file, the cache folder cannot be created beneath it.
  environment.Set("XDG_DATA_HOME", (data.path() / "file").string());
  testing::internal::CaptureStderr();
  {
    CloudCache cache;
    cache.loaded = true;
    cache.lutBlobs[1] = {"x"};
  }
  // The destructor reports the failure on stderr with this prefix instead of throwing.
  EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("Cloud cache not saved: "));
}

}  // namespace
}  // namespace tarsel
