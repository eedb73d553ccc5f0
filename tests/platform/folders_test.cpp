/*
 * Tests how the platform folder functions read the environment, setting or unsetting the variables
 * through a ScopedEnvironment. The temporary folder comes from the first non-empty one of TEMP,
 * TMP and TMPDIR, else /tmp, with exactly one trailing slash. The config and data folders come
 * from the XDG variables only when those are absolute, and otherwise from below the home folder.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <optional>

#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {

using Value = std::optional<std::string>;

TEST(Folders, TempFolderTakesTheFirstSetVariableAndEndsInSlash) {
  struct Case {
    Value temp, tmp, tmpdir;
    std::string expected;
  };
  const Case cases[] = {
      {"/a", "/b", "/c", "/a/"},
      {std::nullopt, "/b", "/c", "/b/"},
      {std::nullopt, std::nullopt, "/c", "/c/"},
      {std::nullopt, std::nullopt, std::nullopt, "/tmp/"},
      {"", "/b/", std::nullopt, "/b/"},  // set but empty counts as unset; no doubled slash
      {"", "", "", "/tmp/"},
      {"relative", std::nullopt, std::nullopt, "relative/"},
  };
  // Set but empty counts as unset, while a relative value is kept as given, unlike the XDG
  // folders.
  for (const Case& c : cases) {
    test::ScopedEnvironment environment;
    environment.Set("TEMP", c.temp);
    environment.Set("TMP", c.tmp);
    environment.Set("TMPDIR", c.tmpdir);
    EXPECT_EQ(GetTempFolder(), c.expected) << c.temp.value_or("<unset>") << " " << c.tmp.value_or("<unset>");
  }
}

TEST(Folders, XdgFoldersFallBackBelowHomeWhenUnsetEmptyOrRelative) {
  test::ScopedEnvironment environment;
  environment.Set("HOME", "/home/someone");
  // Unset, empty and relative values all fall back the same way.
  for (const Value& unusable : {Value(), Value(""), Value("relative/config")}) {
    environment.Set("XDG_CONFIG_HOME", unusable);
    environment.Set("XDG_DATA_HOME", unusable);
    EXPECT_EQ(GetConfigFolder(), "/home/someone/.config");
    EXPECT_EQ(GetDataFolder(), "/home/someone/.local/share");
  }
  environment.Set("XDG_CONFIG_HOME", "/x/config");
  environment.Set("XDG_DATA_HOME", "/x/data");
  EXPECT_EQ(GetConfigFolder(), "/x/config");
  EXPECT_EQ(GetDataFolder(), "/x/data");
}

TEST(Folders, WithoutHomeTheUsersHomeComesFromThePasswordDatabase) {
  test::ScopedEnvironment environment;
  // With HOME unset, the home comes from the password database, so only an absolute path ending in
  // .config is checked.
  environment.Set("HOME", std::nullopt);
  environment.Set("XDG_CONFIG_HOME", std::nullopt);
  const auto config = GetConfigFolder();
  EXPECT_TRUE(config.is_absolute()) << config;
  EXPECT_EQ(config.filename(), ".config");
}

TEST(Folders, ModuleFolderIsTheFolderOfTheRunningExecutable) {
  EXPECT_EQ(GetModuleFolder(), test::BinaryFolder());
  // The test binary itself, test_platform, lies in that folder.
  EXPECT_TRUE(std::filesystem::exists(GetModuleFolder() / "test_platform"));
}

}  // namespace
}  // namespace tarsel::platform
