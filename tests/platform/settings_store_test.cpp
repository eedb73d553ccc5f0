#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

constexpr const char* kKey = "Lumevo Tarsel";

class SettingsStore : public ::testing::Test {
 protected:
  SettingsStore() { environment_.Set("XDG_CONFIG_HOME", config_.path().string()); }

  fs::path File() const { return config_ / kKey / "settings.json"; }

  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(config_ / kKey)) names.insert(entry.path().filename());
    return names;
  }

  test::ScratchFolder config_{"config"};
  test::ScopedEnvironment environment_;
};

TEST_F(SettingsStore, WrittenValuesAreReadBackFromTheKeysJsonFile) {
  EXPECT_EQ(SettingsFilePath(kKey), File());
  EXPECT_FALSE(SettingsKeyExists(kKey));
  EXPECT_FALSE(ReadSettingsValue(kKey, "WIN_MAX"));

  EXPECT_FALSE(WriteSettingsValue(kKey, "WIN_MAX", "1"));
  EXPECT_FALSE(WriteSettingsValue(kKey, "x", "Grüße"));
  EXPECT_FALSE(WriteSettingsValue(kKey, "WIN_MAX", "0"));

  EXPECT_TRUE(SettingsKeyExists(kKey));
  EXPECT_EQ(ReadSettingsValue(kKey, "WIN_MAX"), "0");
  EXPECT_EQ(ReadSettingsValue(kKey, "x"), "Grüße");
  EXPECT_FALSE(ReadSettingsValue(kKey, "y"));
  EXPECT_EQ(ParseSettingsText(test::ReadFile(File())), (SettingsValues{{"WIN_MAX", "0"}, {"x", "Grüße"}}));
  // No temporary file is left behind, and the file is the user's alone.
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"settings.json", "settings.json.lock"}));
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsStore, ReadingAMissingKeyCreatesNothing) {
  EXPECT_FALSE(ReadSettingsKey(kKey));
  EXPECT_FALSE(ReadSettingsValue(kKey, "x"));
  EXPECT_TRUE(fs::is_empty(config_.path()));
}

TEST_F(SettingsStore, CreatingAKeyKeepsTheValuesOfAnExistingOne) {
  EXPECT_FALSE(CreateSettingsKey(kKey));
  EXPECT_EQ(ReadSettingsKey(kKey), SettingsValues{});
  EXPECT_FALSE(WriteSettingsValue(kKey, "a", "1"));
  EXPECT_FALSE(CreateSettingsKey(kKey));
  EXPECT_EQ(ReadSettingsKey(kKey), (SettingsValues{{"a", "1"}}));
}

TEST_F(SettingsStore, NestedKeysAreFoldersAndUnusableKeyNamesAreRefused) {
  EXPECT_FALSE(WriteSettingsValue("Maker\\Product", "a", "1"));
  EXPECT_TRUE(fs::exists(config_ / "Maker" / "Product" / "settings.json"));
  for (const char* key : {"", "..", "a\\..\\..\\b", "a/b"}) {
    EXPECT_EQ(WriteSettingsValue(key, "a", "1"), std::errc::invalid_argument) << key;
    EXPECT_EQ(CreateSettingsKey(key), std::errc::invalid_argument) << key;
    EXPECT_FALSE(ReadSettingsKey(key)) << key;
  }
  EXPECT_FALSE(fs::exists(config_.path().parent_path() / "b"));
}

TEST_F(SettingsStore, DamagedFileIsSetAsideAndTheKeyReadsAsMissing) {
  for (const char* damaged : {"not json", "[\"1\"]", R"({"a": 1})", R"({"a": "1")", ""}) {
    fs::create_directories(File().parent_path());
    test::WriteFile(File(), damaged);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadSettingsKey(kKey)) << damaged;
    const std::string complaint = testing::internal::GetCapturedStderr();
    EXPECT_NE(complaint.find("settings.json.corrupt"), std::string::npos) << complaint;
    EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(test::ReadFile(File().string() + ".corrupt"), damaged);
  }
}

TEST_F(SettingsStore, WritingOverADamagedFileKeepsItsBytesAside) {
  fs::create_directories(File().parent_path());
  test::WriteFile(File(), "{\"old\": \"1\", broken");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteSettingsValue(kKey, "new", "2"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadSettingsKey(kKey), (SettingsValues{{"new", "2"}}));
  EXPECT_EQ(test::ReadFile(File().string() + ".corrupt"), "{\"old\": \"1\", broken");
}

TEST_F(SettingsStore, AFileThatCannotBeReadIsNeverOverwritten) {
  // A folder in place of the file cannot be read; the key exists but shows no
  // values, and a write fails instead of replacing what it could not read.
  fs::create_directories(File());
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSettingsKey(kKey), SettingsValues{});
  EXPECT_TRUE(WriteSettingsValue(kKey, "a", "1"));
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_TRUE(fs::is_directory(File()));
}

// Each writer stores its own values many times; every last value must survive.
void WriteOwnValues(int writer, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    const std::string own = "writer" + std::to_string(writer);
    if (WriteSettingsValue(kKey, own, std::to_string(round)) ||
        WriteSettingsValue(kKey, own + "_" + std::to_string(round), "x"))
      throw std::runtime_error("write failed");
  }
}

void ExpectAllValuesOfAllWriters(int writers, int rounds) {
  const auto values = ReadSettingsKey(kKey);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->size(), static_cast<std::size_t>(writers * (rounds + 1)));
  for (int writer = 0; writer < writers; ++writer) {
    const std::string own = "writer" + std::to_string(writer);
    EXPECT_EQ(values->count(own) ? values->at(own) : "<missing>", std::to_string(rounds - 1));
    for (int round = 0; round < rounds; ++round)
      EXPECT_TRUE(values->count(own + "_" + std::to_string(round))) << own << " round " << round;
  }
}

TEST_F(SettingsStore, SeveralProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcesses = 6, kRounds = 30;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kProcesses; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        WriteOwnValues(writer, kRounds);
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllValuesOfAllWriters(kProcesses, kRounds);
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"settings.json", "settings.json.lock"}));
}

TEST_F(SettingsStore, SeveralThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 4, kRounds = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int writer = 0; writer < kThreads; ++writer) {
    threads.emplace_back([writer, &failures] {
      try {
        WriteOwnValues(writer, kRounds);
      } catch (...) {
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  ExpectAllValuesOfAllWriters(kThreads, kRounds);
}

}  // namespace
}  // namespace tarsel::platform
