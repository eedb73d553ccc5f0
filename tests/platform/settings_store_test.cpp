#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/temporary_name_digits.h"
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

// Whatever takes the file's place, a start neither hangs nor fills memory:
// the thing is set aside once with one line, and the next start is clean.
TEST_F(SettingsStore, SpecialOrOversizedFilesAreSetAsideOnceWithoutBeingRead) {
  const fs::path folder = File().parent_path();
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(File().c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", File()); }},
      {"a link to a FIFO",
       [&] {
         ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
         fs::create_symlink(folder / "fifo", File());
       }},
      {"a socket",
       [&] {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(File().string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, File().c_str());
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       }},
      // Sparse: 100 MB that take no disk and, unread, no memory.
      {"100 MB", [&] { fs::resize_file((test::WriteFile(File(), "{\"a\":\""), File()), 100'000'000); }},
      {"one byte over the cap",
       [&] { test::WriteFile(File(), "{\"a\":\"" + std::string(kMaxSettingsFileBytes - 7, 'x') + "\"}"); }},
      {"the cap filled with [", [&] { test::WriteFile(File(), std::string(kMaxSettingsFileBytes, '[')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.plant();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadSettingsKey(kKey));
    EXPECT_FALSE(ReadSettingsValue(kKey, "a"));
    const std::string complaint = testing::internal::GetCapturedStderr();
    EXPECT_EQ(complaint, "Settings file " + File().string() + " is damaged; set aside as " + File().string() +
                             ".corrupt, defaults apply\n");
    EXPECT_TRUE(fs::exists(fs::symlink_status(File().string() + ".corrupt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(File())));
    // The next start finds no file and writes a good one.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSettingsValue(kKey, "a", "1"));
    EXPECT_EQ(ReadSettingsValue(kKey, "a"), "1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

TEST_F(SettingsStore, AFileAtTheCapIsReadAndNoWriteGoesBeyondIt) {
  fs::create_directories(File().parent_path());
  const std::string value(kMaxSettingsFileBytes - 8, 'x');
  test::WriteFile(File(), "{\"a\":\"" + value + "\"}");
  ASSERT_EQ(fs::file_size(File()), kMaxSettingsFileBytes);
  EXPECT_EQ(ReadSettingsValue(kKey, "a"), value);
  // Written back, the file would be refused at the next start: nothing is
  // written, and the file stays as it was.
  EXPECT_EQ(WriteSettingsValue(kKey, "b", "1"), std::errc::file_too_large);
  EXPECT_EQ(fs::file_size(File()), kMaxSettingsFileBytes);
  EXPECT_EQ(ReadSettingsValue(kKey, "a"), value);
  EXPECT_FALSE(ReadSettingsValue(kKey, "b"));
}

// A hand-made compact file of many values, well within the cap, would grow
// past it if indented: it is written back compact, with every value kept.
TEST_F(SettingsStore, AFileThatFitsOnlyCompactIsWrittenCompact) {
  fs::create_directories(File().parent_path());
  SettingsValues values;
  std::string compact = "{";
  for (int i = 0; i < 50'000; ++i) {
    const std::string name = 'k' + std::to_string(10'000 + i), value = std::to_string(1'000'000 + i);
    values.emplace(name, value);
    compact += (i ? ",\"" : "\"") + name + "\":\"" + value + "\"";
  }
  test::WriteFile(File(), compact + "}");
  ASSERT_LT(fs::file_size(File()), kMaxSettingsFileBytes - 1000);

  EXPECT_FALSE(WriteSettingsValue(kKey, "WIN_MAX", "1"));
  values.emplace("WIN_MAX", "1");
  EXPECT_LE(fs::file_size(File()), kMaxSettingsFileBytes);
  EXPECT_EQ(ParseSettingsText(test::ReadFile(File())), values);
  EXPECT_EQ(ReadSettingsValue(kKey, "WIN_MAX"), "1");
}

// Names of the files in the watched folder that were opened since the last
// call, oldest first.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
  }
  ~OpenWatch() { close(fd_); }
  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }
  int Count(const std::string& name) {
    const auto names = Opened();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }

 private:
  int fd_;
};

TEST_F(SettingsStore, TheFileIsReadOnceAndAgainOnlyWhenItChanges) {
  fs::create_directories(File().parent_path());
  test::WriteFile(File(), R"({"a": "1"})");
  OpenWatch watch(File().parent_path());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadSettingsValue(kKey, "a"), "1");
  EXPECT_EQ(watch.Count("settings.json"), 1);

  // Written through: what was written is served without reading it back.
  EXPECT_FALSE(WriteSettingsValue(kKey, "b", "2"));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadSettingsValue(kKey, "b"), "2");
  EXPECT_EQ(watch.Count("settings.json"), 0);

  // Another running copy (or a hand edit) changes the file: read once more.
  test::WriteFile(File(), R"({"a": "3", "b": "2"})");
  watch.Opened();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadSettingsValue(kKey, "a"), "3");
  EXPECT_EQ(watch.Count("settings.json"), 1);
}

TEST_F(SettingsStore, ALinkedSettingsFileIsReadButReplacedByAPrivateFile) {
  fs::create_directories(File().parent_path());
  const fs::path shared = config_ / "shared.json";
  test::WriteFile(shared, R"({"a": "1"})");
  fs::permissions(shared, fs::perms(0666));
  fs::create_symlink(shared, File());
  EXPECT_EQ(ReadSettingsValue(kKey, "a"), "1");
  EXPECT_FALSE(WriteSettingsValue(kKey, "b", "2"));
  EXPECT_FALSE(fs::is_symlink(File()));
  EXPECT_EQ(fs::status(File()).permissions(), fs::perms(0600));
  EXPECT_EQ(ReadSettingsKey(kKey), (SettingsValues{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(test::ReadFile(shared), R"({"a": "1"})");
  EXPECT_EQ(fs::status(shared).permissions(), fs::perms(0666));
}

// A run killed while it wrote a value leaves a temporary file beside the
// settings; the next run's first look at them, a read, takes it away once it
// is a day old (a younger one may be another running copy's).
TEST_F(SettingsStore, TheFirstReadOfARunSweepsOldTemporaryFilesOfTheSettings) {
  fs::create_directories(File().parent_path());
  test::WriteFile(File(), R"({"a": "1"})");
  const fs::path old = File().parent_path() / (".settings.json.tmp-" + TemporaryNameDigits(0x01d));
  const fs::path young = File().parent_path() / (".settings.json.tmp-" + TemporaryNameDigits(0x9));
  for (const auto& [leftover, age] : {std::pair{old, std::chrono::hours(25)}, std::pair{young, std::chrono::hours(1)}}) {
    test::WriteFile(leftover, "{");
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - age);
  }
  EXPECT_EQ(ReadSettingsValue(kKey, "a"), "1");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(young));
}

// The lock file is opened as every other file here, without following a
// link: a link planted under its name never makes a file where it points,
// and the write is refused with the reason.
TEST_F(SettingsStore, ALinkedLockFileIsNotFollowed) {
  fs::create_directories(File().parent_path());
  const fs::path target = config_ / "elsewhere.lock";
  fs::create_symlink(target, File().string() + ".lock");
  EXPECT_EQ(WriteSettingsValue(kKey, "a", "1"), std::errc::too_many_symbolic_link_levels);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(File())));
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
