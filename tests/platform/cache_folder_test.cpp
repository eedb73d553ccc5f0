#include "platform/cache_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "test_support/other_user.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

fs::perms PermissionsOf(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

std::string OwnName() { return "tarsel-" + std::to_string(geteuid()); }

TEST(CacheFolder, UnderXdgCacheHomeElsePrivateInTheTemporaryFolder) {
  test::ScratchFolder folder("cache-folder");
  test::ScopedEnvironment environment;
  // Missing parents are made, private as the XDG rules ask.
  environment.Set("XDG_CACHE_HOME", (folder / "cache" / "deeper").string());
  EXPECT_EQ(GetCacheFolder(), folder / "cache" / "deeper" / "tarsel");
  for (const fs::path& made : {folder / "cache", folder / "cache" / "deeper", folder / "cache" / "deeper" / "tarsel"})
    EXPECT_EQ(PermissionsOf(made), fs::perms::owner_all) << made;

  // A relative XDG_CACHE_HOME means nothing by the XDG rules.
  fs::create_directory(folder / "temp");
  environment.Set("TEMP", (folder / "temp").string());
  for (const std::optional<std::string>& unusable : {std::optional<std::string>("relative/cache"),
                                                     std::optional<std::string>()}) {
    environment.Set("XDG_CACHE_HOME", unusable);
    EXPECT_EQ(GetCacheFolder(), folder / "temp" / OwnName());
  }
  EXPECT_EQ(PermissionsOf(folder / "temp" / OwnName()), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));

  // An own folder that others may enter is made private again.
  fs::permissions(folder / "temp" / OwnName(), fs::perms(0755));
  EXPECT_EQ(GetCacheFolder(), folder / "temp" / OwnName());
  EXPECT_EQ(PermissionsOf(folder / "temp" / OwnName()), fs::perms::owner_all);
}

TEST(CacheFolder, ALinkOrAFileUnderItsNameIsNotUsed) {
  test::ScratchFolder folder("cache-folder");
  test::ScopedEnvironment environment;
  environment.Set("XDG_CACHE_HOME", std::nullopt);
  environment.Set("TEMP", folder.path().string());
  fs::create_directory(folder / "elsewhere");
  struct Case {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& elsewhere);
    const char* reason;
  };
  const Case cases[] = {
      {"a link to a folder",
       [](const fs::path& at, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, at); },
       "it is a link"},
      {"a file", [](const fs::path& at, const fs::path&) { test::WriteFile(at, ""); }, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path at = folder / OwnName();
    c.plant(at, folder / "elsewhere");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetCacheFolder(), fs::path());
    EXPECT_EQ(GetCacheFolder(), fs::path());
    // One line per reason in a run.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot keep the program's caches in " + at.string() + ": " + c.reason + "\n");
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
    fs::remove(at);
  }
}

// Two users whose temporary folder is one shared folder (as /tmp is) each get
// a folder of their own; a folder that the other made under one's name is
// never used.
TEST(CacheFolder, TwoUsersOfOneTemporaryFolderNeverShareOne) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to act as two other users";
  test::SharedFolder shared;
  test::ScopedEnvironment environment;
  environment.Set("XDG_CACHE_HOME", std::nullopt);
  environment.Set("TEMP", shared.path().string());
  const fs::path first = shared / ("tarsel-" + std::to_string(test::kOtherUser));
  const fs::path second = shared / ("tarsel-" + std::to_string(test::kSecondUser));
  // The first user makes the second user's folder too, open to everyone.
  ASSERT_EQ(test::RunAsUser(test::kOtherUser, [&] {
              if (GetCacheFolder() != first) return 1;
              test::WriteFile(first / "mine", "first");
              return mkdir(second.c_str(), 0777) == 0 && chmod(second.c_str(), 0777) == 0 ? 0 : 2;
            }),
            0);
  // ... which the second user does not take.
  EXPECT_EQ(test::RunAsUser(test::kSecondUser, [&] { return GetCacheFolder().empty() ? 0 : 1; }), 0);
  EXPECT_TRUE(fs::is_empty(second));
  fs::remove(second);
  // Once it is gone, the second user makes their own.
  EXPECT_EQ(test::RunAsUser(test::kSecondUser, [&] {
              if (GetCacheFolder() != second) return 1;
              test::WriteFile(second / "mine", "second");
              return 0;
            }),
            0);
  for (const auto& [folder, user, text] : {std::tuple{first, test::kOtherUser, "first"},
                                           std::tuple{second, test::kSecondUser, "second"}}) {
    struct stat status {};
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(test::ReadFile(folder / "mine"), text);
  }
}

}  // namespace
}  // namespace tarsel::platform
