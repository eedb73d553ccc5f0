#include "platform/monitor_profile_files.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel::platform {
namespace {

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

TEST(MonitorProfileFiles, OneFilePerDistinctProfileRemovedAtTheEnd) {
  std::filesystem::path srgbPath, adobePath;
  {
    MonitorProfileFiles files;
    EXPECT_TRUE(files.PathFor({}).empty());
    srgbPath = files.PathFor(SrgbProfile());
    adobePath = files.PathFor(test::AdobeRgbProfile());
    ASSERT_FALSE(srgbPath.empty());
    ASSERT_FALSE(adobePath.empty());
    EXPECT_NE(srgbPath, adobePath);
    EXPECT_EQ(files.PathFor(SrgbProfile()), srgbPath);  // the same profile keeps its path

    const std::string stored = test::ReadFile(adobePath);
    const std::vector<std::uint8_t> expected = test::AdobeRgbProfile();
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), expected);

    // Private to the user, in the temporary folder of the sandbox.
    struct stat info {};
    ASSERT_EQ(stat(adobePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(adobePath.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(adobePath.parent_path().parent_path(), test::ProcessSandbox() / "temp");

    const std::vector<std::uint8_t> garbage(500, 0x5a);
    EXPECT_TRUE(files.PathFor(garbage).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(srgbPath.parent_path()));
}

}  // namespace
}  // namespace tarsel::platform
