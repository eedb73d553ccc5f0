// The command line's folder run writes each photo's file on a thread of its
// own while the next photo loads; under ThreadSanitizer, with real photos.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/exit_codes.h"
#include "test_support/file_size_limit.h"
#include "test_support/photo_copy_engine.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

using test::PhotoLayout;
using test::TestPhoto;

// One run of the program over a command line, with its console captured.
struct CliRun {
  explicit CliRun(std::vector<std::string> args) {
    args.insert(args.begin(), "tarsel");
    ::testing::internal::CaptureStdout();
    exitCode = RunApplicationWith(OwnedEngine(new test::PhotoCopyEngine()), args, console);
    ::testing::internal::GetCapturedStdout();
  }
  std::ostringstream out, err;
  Console console{out, &err};
  int exitCode = 0;
};

// In a folder run each file is encoded and written while the next photo
// loads: the files come out as a run of one photo makes them, and a write
// that fails is still reported, each in its photo's order, with the exit code.
TEST(FolderRunThreads, EachFileIsWrittenWhileTheNextPhotoLoads) {
  test::ScratchFolder folder("overlap");
  const fs::path photos = folder / "photos";
  fs::create_directories(photos);
  const std::vector<std::string> names = {"a.jpg", "b.tif", "c.jpg"};
  test::WriteTestPhoto(photos / names[0], TestPhoto(FIF_JPEG, PhotoLayout::kRgb, 96, 64));
  test::WriteTestPhoto(photos / names[1], TestPhoto(FIF_TIFF, PhotoLayout::kRgba, 64, 96));
  test::WriteTestPhoto(photos / names[2], TestPhoto(FIF_JPEG, PhotoLayout::kGrey, 80, 80));

  CliRun folderRun({"-input", photos.string(), "-output", (folder / "together/").string()});
  EXPECT_EQ(folderRun.exitCode, kExitOk) << folderRun.err.str();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    CliRun alone({"-input", (photos / name).string(), "-output", (folder / "alone/").string()});
    ASSERT_EQ(alone.exitCode, kExitOk) << alone.err.str();
    EXPECT_TRUE(test::ReadFile(folder / "together" / name) == test::ReadFile(folder / "alone" / name));
  }

  std::string errors;
  int exitCode = 0;
  {
    test::ScopedFileSizeLimit fullDisk(512);
    CliRun run({"-input", photos.string(), "-output", (folder / "full/").string()});
    exitCode = run.exitCode;
    errors = run.err.str();
  }
  EXPECT_EQ(exitCode, kExitPhotoFailed);
  std::size_t at = 0;
  for (const std::string& name : names) {
    const std::string failure = "Cannot write " + (folder / "full" / name).string() + ": File too large\nImage not saved";
    at = errors.find(failure, at);
    ASSERT_NE(at, std::string::npos) << name << " in order, in:\n" << errors;
    EXPECT_EQ(errors.find(failure, at + 1), std::string::npos) << name << " once";
  }
  EXPECT_TRUE(fs::is_empty(folder / "full"));  // no file half written, no temporary left
}

}  // namespace
}  // namespace tarsel
