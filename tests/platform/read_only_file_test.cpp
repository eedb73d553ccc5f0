/*
 * Tests ReadOnlyFile. It opens only regular files and can report the reason through an optional
 * string. Once open, it reads, seeks, tells its position and reads at absolute offsets like a
 * plain file handle.
 */
#include "platform/read_only_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {

TEST(ReadOnlyFile, OnlyRegularFilesOpenAndNothingBlocks) {
  test::ScratchFolder folder("readonly");
  std::filesystem::create_directory(folder / "folder.jpg");
  ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
  ReadOnlyFile file;
  std::string reason;
  EXPECT_FALSE(file.Open(folder / "folder.jpg", &reason));
  EXPECT_EQ(reason, "is a folder");
  EXPECT_FALSE(file.Open(folder / "fifo.jpg", &reason));  // returns at once, no writer needed
  EXPECT_EQ(reason, "not a regular file");
  EXPECT_FALSE(file.Open(folder / "missing.jpg", &reason));
  // Failed opens leave the object closed.
  EXPECT_FALSE(file.IsOpen());
}

TEST(ReadOnlyFile, ReadsSeeksAndStopsAtTheEnd) {
  test::ScratchFolder folder("readonly");
  test::WriteFile(folder / "bytes", "0123456789");
  ReadOnlyFile file;
  ASSERT_TRUE(file.Open(folder / "bytes"));
  EXPECT_EQ(file.Size(), 10);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_TRUE(file.Seek(-2, SEEK_END));
  EXPECT_EQ(file.Read(buffer, 8), 2u);  // short read at the end
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file.Tell(), 10);
  // Seeking before the start fails, and so does a whence that is none of SEEK_SET, SEEK_CUR and
  // SEEK_END.
  EXPECT_FALSE(file.Seek(-11, SEEK_END));
  EXPECT_FALSE(file.Seek(0, 42));
  // ReadAt either fills every requested byte or fails. 6 + 4 ends exactly at the size of 10, 7 + 4
  // would pass the end, and a negative offset is refused.
  EXPECT_TRUE(file.ReadAt(6, buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_FALSE(file.ReadAt(7, buffer, 4));
  EXPECT_FALSE(file.ReadAt(-1, buffer, 1));
  // The path of the open file names the same content.
  EXPECT_EQ(test::ReadFile(file.PathOfOpenFile()), "0123456789");
}

}  // namespace
}  // namespace tarsel::platform
