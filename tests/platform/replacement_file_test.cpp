#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_support/file_size_limit.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

TEST(ReplaceFileContents, ReplacesWholeAndKeepsPermissions) {
  test::ScratchFolder folder("replace");
  const fs::path target = folder / "photo.jpg";
  test::WriteFile(target, "old");
  fs::permissions(target, kOwnerReadWrite | fs::perms::group_read);
  ASSERT_FALSE(ReplaceFileContents(target, "new"));
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), kOwnerReadWrite | fs::perms::group_read);
  EXPECT_EQ(EntriesIn(folder.path()), 1u);

  // New files: the usual permissions less the umask, or the ones asked for.
  const mode_t mask = umask(022);
  EXPECT_FALSE(ReplaceFileContents(folder / "new.jpg", "x"));
  EXPECT_FALSE(ReplaceFileContents(folder / "private.json", "x", 0600));
  umask(mask);
  EXPECT_EQ(fs::status(folder / "new.jpg").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status(folder / "private.json").permissions(), kOwnerReadWrite);
}

TEST(ReplaceFileContents, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  test::ScratchFolder folder("replace");
  const fs::path target = folder / "photo.jpg";
  test::WriteFile(target, "old");
  {
    // A full disk: the bytes cannot all be written.
    test::ScopedFileSizeLimit fullDisk(16);
    EXPECT_EQ(ReplaceFileContents(target, std::string(100000, 'x')), std::errc::file_too_large);
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);

  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory(folder / "occupied.jpg");
  EXPECT_TRUE(ReplaceFileContents(folder / "occupied.jpg", "new"));
  EXPECT_TRUE(fs::is_directory(folder / "occupied.jpg"));
  EXPECT_EQ(EntriesIn(folder.path()), 2u);

  EXPECT_EQ(ReplaceFileContents(folder / "missing" / "photo.jpg", "new"), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tarsel::platform
