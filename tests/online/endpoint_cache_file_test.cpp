/*
 * Checks the endpoint cache file. XorWithKey scrambles with a key that repeats every 24 bytes and
 * an index term that repeats every 256. WriteScrambledTextFile replaces the path with an
 * owner-only file of the scrambled bytes, and ReadScrambledTextFile returns the unscrambled text,
 * or an empty string for links, FIFOs, files others may read or write, files of another owner and
 * files above kMaxEndpointAnswerBytes. IsFileFresh refuses links, FIFOs, files others may read or
 * write and files of another owner, and otherwise compares the file's age with a limit in hours.
 */
#include "online/endpoint_cache_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support/test_environment.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(EndpointCacheFile, ScramblingMixesTheIndexAndTheKeyAndUndoesItself) {
  const std::string zeros(300, '\0');
  const std::string scrambled = XorWithKey(zeros, kEndpointCacheKey);
  ASSERT_EQ(scrambled.size(), 300u);
  // With zero input the result is the key stream itself: byte i is key[i % 24] ^ (i % 256), so
  // index 0 is the bare first key byte and index 1 is the second key byte XOR 1.
  EXPECT_EQ(scrambled[0], 'p');
  EXPECT_EQ(scrambled[1], 'l' ^ 1);
  EXPECT_EQ(scrambled[24], 'p' ^ 24) << "the key starts over every 24 bytes";
  // 256 % 24 is 16 and 256 % 256 is 0, so byte 256 is key byte 16 with no index term.
  EXPECT_EQ(static_cast<unsigned char>(scrambled[256]), static_cast<unsigned char>(kEndpointCacheKey[256 % 24]))
      << "the index term starts over every 256 bytes";
  const std::string answer = std::string(R"({"luticon":"x"})") + '\0' + "\xff tail";
  // The NUL and 0xFF show that the round trip keeps every byte value, not only text.
  EXPECT_EQ(XorWithKey(XorWithKey(answer, kEndpointCacheKey), kEndpointCacheKey), answer);
}

TEST(EndpointCacheFile, IsWrittenWholeAndPrivateAndReadBack) {
  test::ScratchFolder folder("cache-file");
  const std::string path = folder / "endpoints_cache.txt";
  const std::string answer = std::string("{\"a\":1}") + '\0' + "x";
  // The stored bytes equal XorWithKey of the text, so the file carries no header.
  WriteScrambledTextFile(path, answer, kEndpointCacheKey);
  EXPECT_EQ(test::ReadFile(path), XorWithKey(answer, kEndpointCacheKey));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadScrambledTextFile(path, kEndpointCacheKey), answer);

  // An empty answer writes an empty file and reads back as empty, the same result a missing file
  // gives, except that a missing file also adds a stderr line.
  WriteScrambledTextFile(path, "", kEndpointCacheKey);
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(ReadScrambledTextFile(path, kEndpointCacheKey), "");

  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadScrambledTextFile(folder / "missing.txt", kEndpointCacheKey), "");
  // A missing parent folder makes the write fail with one stderr line rather than an exception.
  WriteScrambledTextFile(folder / "no-folder" / "endpoints_cache.txt", "x", kEndpointCacheKey);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unable to open file for reading: " + (folder / "missing.txt").string() + "\n" +
                "Unable to open file for writing: " + (folder / "no-folder" / "endpoints_cache.txt").string() + "\n");
}

TEST(EndpointCacheFile, OnlyAPrivateRegularFileOfThisUserWithinTheCapIsTrusted) {
  test::ScratchFolder folder("cache-file");
  const fs::path elsewhere = folder / "elsewhere.txt";
  const std::string good = XorWithKey(R"({"luticon":"x"})", kEndpointCacheKey);
  test::WriteFile(elsewhere, good);
  fs::permissions(elsewhere, fs::perms(0600));
  const auto now = std::chrono::system_clock::now();

  const fs::path link = folder / "link.txt";
  fs::create_symlink(elsewhere, link);
  const fs::path fifo = folder / "fifo.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = folder / "large.txt";
  test::WriteFile(large, std::string(kMaxEndpointAnswerBytes + 1, 'x'));
  const fs::path foreign = folder / "foreign.txt";
  test::WriteFile(foreign, good);
  // Changing the owner to another uid needs privilege; without it the foreign-owner case is
  // skipped.
  const bool canChangeOwner = chown(foreign.c_str(), 65534, 65534) == 0;
  // The user's own, but others may read or change it.
  const fs::path readable = folder / "readable.txt", writable = folder / "writable.txt";
  for (const auto& [path, mode] : {std::pair{readable, 0644}, std::pair{writable, 0666}}) {
    test::WriteFile(path, good);
    fs::permissions(path, fs::perms(mode));
  }

  // Refusals may print to stderr; that output is captured and thrown away so that only the results
  // are checked.
  testing::internal::CaptureStderr();
  for (const fs::path& path : {link, fifo, readable, writable}) {
    // The link is refused even though its target passes both checks below, so the checks look at
    // the link itself.
    EXPECT_FALSE(IsFileFresh(path, 24, now)) << path;
    EXPECT_EQ(ReadScrambledTextFile(path, kEndpointCacheKey), "") << path;
  }
  EXPECT_EQ(ReadScrambledTextFile(large, kEndpointCacheKey), "");
  if (canChangeOwner) {
    EXPECT_FALSE(IsFileFresh(foreign, 24, now));
    EXPECT_EQ(ReadScrambledTextFile(foreign, kEndpointCacheKey), "");
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(IsFileFresh(elsewhere, 24, now));
  EXPECT_EQ(ReadScrambledTextFile(elsewhere, kEndpointCacheKey), R"({"luticon":"x"})");

  // Writing replaces the link itself, never the file it points to.
  WriteScrambledTextFile(link, "", kEndpointCacheKey);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFile(elsewhere), good);
  // What replaces the link is a new owner-only file at the link's own path.
  EXPECT_EQ(fs::status(link).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(EndpointCacheFile, FreshMeansAtMostTheHoursOldLimitIncluded) {
  const auto now = std::chrono::system_clock::now();
  struct Case {
    std::chrono::system_clock::duration age;
    bool fresh;
  };
  // Traced: an age of exactly 24h is fresh and 24h + 1ns is not; a modification time in the future
  // (an age of -5h) also counts as fresh.
  for (const Case& c : {Case{0s, true}, Case{24h, true}, Case{24h + 1ns, false}, Case{24h + 1s, false},
                        Case{25h, false}, Case{-5h, true}})
    EXPECT_EQ(IsWithinAge(now - c.age, now, 24), c.fresh) << c.age.count();

  test::ScratchFolder folder("cache-file");
  EXPECT_FALSE(IsFileFresh(folder / "missing.txt", 24, now));
  // A link loop on the way: the test itself fails, and the cache counts as
  // stale instead of stopping the start.
  fs::create_symlink("loop", folder / "loop");
  const fs::path unreachable = folder / "loop" / "endpoints_cache.txt";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(IsFileFresh(unreachable, 24, now));
  // The failed check prints one stderr line with the path, and IsFileFresh returns false.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error accessing file: " + unreachable.string() + "\n");
}

}  // namespace
}  // namespace tarsel
