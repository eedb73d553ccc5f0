#include "platform/monitor_profile_files.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/cache_folder.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

std::vector<std::uint8_t> SaveProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

std::vector<std::uint8_t> SrgbProfile() { return SaveProfile(cmsCreate_sRGBProfile()); }

TEST(MonitorProfileFiles, OnlyRgbProfilesAreUsable) {
  EXPECT_TRUE(IsUsableMonitorProfile(SrgbProfile()));
  EXPECT_FALSE(IsUsableMonitorProfile(SaveProfile(cmsCreateLab4Profile(nullptr))));
  const std::vector<std::uint8_t> garbage(500, 0x5a);
  EXPECT_FALSE(IsUsableMonitorProfile(garbage));
  EXPECT_FALSE(IsUsableMonitorProfile({}));
}

// The folder that holds the profile files (there is one while any is kept).
std::vector<fs::path> ProfileFolders() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(GetCacheFolder()))
    if (entry.path().filename().string().starts_with("monitor-")) folders.push_back(entry.path());
  return folders;
}

std::size_t FilesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(MonitorProfileFiles, OnlyTheCurrentProfileIsKeptAndNothingAtTheEnd) {
  std::filesystem::path srgbPath, adobePath;
  {
    MonitorProfileFiles files;
    EXPECT_TRUE(files.PathFor({}).empty());
    srgbPath = files.PathFor(SrgbProfile());
    ASSERT_FALSE(srgbPath.empty());
    EXPECT_EQ(files.PathFor(SrgbProfile()), srgbPath);  // the same profile keeps its path
    adobePath = files.PathFor(test::AdobeRgbProfile());
    ASSERT_FALSE(adobePath.empty());
    EXPECT_NE(srgbPath, adobePath);
    EXPECT_FALSE(fs::exists(srgbPath));  // replaced: only the current one stays

    const std::string stored = test::ReadFile(adobePath);
    const std::vector<std::uint8_t> expected = test::AdobeRgbProfile();
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), expected);

    // Private to the user, in the user's cache folder.
    struct stat info {};
    ASSERT_EQ(stat(adobePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(adobePath.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(adobePath.parent_path().parent_path(), GetCacheFolder());

    // Back to the first profile: a path never given before, so that a change
    // is always seen, and still one file.
    const fs::path again = files.PathFor(SrgbProfile());
    EXPECT_NE(again, srgbPath);
    EXPECT_NE(again, adobePath);
    EXPECT_EQ(FilesIn(again.parent_path()), 1u);

    // No profile, or one that cannot be used: sRGB, and no file kept.
    const std::vector<std::uint8_t> garbage(500, 0x5a);
    EXPECT_TRUE(files.PathFor(garbage).empty());
    EXPECT_EQ(FilesIn(again.parent_path()), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(srgbPath.parent_path()));
}

// A run that was killed leaves its folder behind; the next run's first
// profile takes it away, but never the folder of a run still going.
TEST(MonitorProfileFiles, AFolderLeftByAKilledRunGoesWithTheNextRunsFirstProfile) {
  MonitorProfileFiles running;
  const fs::path runningPath = running.PathFor(SrgbProfile());
  ASSERT_FALSE(runningPath.empty());
  const pid_t child = fork();
  if (child == 0) {
    MonitorProfileFiles killed;
    const bool written = !killed.PathFor(test::AdobeRgbProfile()).empty();
    _exit(written ? 0 : 1);  // ends without the destructor, as a killed run does
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ProfileFolders().size(), 2u);

  MonitorProfileFiles next;
  const fs::path nextPath = next.PathFor(test::AdobeRgbProfile());
  ASSERT_FALSE(nextPath.empty());
  std::vector<fs::path> folders = ProfileFolders();
  std::sort(folders.begin(), folders.end());
  std::vector<fs::path> expected{runningPath.parent_path(), nextPath.parent_path()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folders, expected);
  EXPECT_TRUE(fs::exists(runningPath));
}

}  // namespace
}  // namespace tarsel::platform
