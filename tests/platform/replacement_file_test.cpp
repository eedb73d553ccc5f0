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

class Replacement : public ::testing::Test {
 protected:
  bool WriteAndCommit(const std::string& text) {
    ReplacementFile file;
    return file.Create(target, reason) && file.Write(text, reason) && file.Commit(reason);
  }

  test::ScratchFolder folder{"replace"};
  fs::path target = folder / "photo.jpg";
  std::string reason;
};

TEST_F(Replacement, CommitReplacesTheTargetAndKeepsItsPermissions) {
  test::WriteFile(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteAndCommit("new")) << reason;
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST_F(Replacement, NewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteAndCommit("new")) << reason;
  umask(mask);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

TEST_F(Replacement, UncommittedFileLeavesTheTargetAlone) {
  test::WriteFile(target, "old");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Create(target, reason)) << reason;
    ASSERT_TRUE(file.Write("half", reason)) << reason;
    EXPECT_EQ(EntriesIn(folder.path()), 2u);
  }
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST_F(Replacement, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  test::WriteFile(target, "old");
  {
    // A full disk: the data cannot all be written.
    test::ScopedFileSizeLimit limit(16);
    EXPECT_FALSE(WriteAndCommit(std::string(100000, 'x')));
  }
  EXPECT_EQ(reason, "Cannot write " + target.string() + ": File too large");
  EXPECT_EQ(test::ReadFile(target), "old");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);

  // A folder in the target's place cannot be replaced by a file.
  const fs::path occupied = folder / "occupied.jpg";
  fs::create_directory(occupied);
  target = occupied;
  EXPECT_FALSE(WriteAndCommit("new"));
  EXPECT_TRUE(fs::is_directory(occupied));
  EXPECT_EQ(EntriesIn(folder.path()), 2u);

  target = folder / "missing" / "photo.jpg";
  EXPECT_FALSE(WriteAndCommit("new"));
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

}  // namespace
}  // namespace tarsel::platform
