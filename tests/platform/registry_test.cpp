/*
 * Tests the registry-style settings functions backed by a settings.json store under
 * XDG_CONFIG_HOME. They cover narrow and wide string and integer readers, their defaults and
 * write-back, clamping, length limits, and how failures are reported. The fixture points
 * XDG_CONFIG_HOME at a scratch folder and swaps errorLogger for CaptureError, so errors land in
 * loggedErrors. Stored and Store reach the settings store directly, to set up and check values
 * without going through the readers. The last tests run a start's worth of reads and writes
 * against broken folders and expect one standard-error line per cause.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/settings_store.h"
#include "test_support/other_user.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// The same folder name in narrow and wide form, so each pair of readers works against one store.
const std::string kFolder = "Lumevo Tarsel";
const std::wstring kWideFolder = L"Lumevo Tarsel";

// Shared by every test through CaptureError; the fixture clears it when each test begins.
std::vector<std::string> loggedErrors;
void CaptureError(const std::string& message) { loggedErrors.push_back(message); }

class Registry : public ::testing::Test {
 protected:
  Registry() {
    environment_.Set("XDG_CONFIG_HOME", config_.path().string());
    loggedErrors.clear();
    // errorLogger is atomic. exchange installs the capture and keeps the old logger for the
    // destructor to put back.
    previousLogger_ = errorLogger.exchange(CaptureError);
  }
  ~Registry() override { errorLogger = previousLogger_; }

  static std::optional<std::string> Stored(const std::string& name) {
    return platform::ReadSettingsValue(kFolder, name);
  }
  static void Store(const std::string& name, const std::string& text) {
    // The store's write must report no error. An ASSERT inside a helper ends only the helper, not
    // the calling test.
    ASSERT_FALSE(platform::WriteSettingsValue(kFolder, name, text));
  }

  test::ScratchFolder config_{"config"};
  test::ScopedEnvironment environment_;
  ErrorLogger previousLogger_;
};

TEST_F(Registry, WrittenTextIsReadByBothForms) {
  // A text written through one form is read back through the other, including UTF-8 outside ASCII.
  EXPECT_TRUE(WriteRegistryString(kFolder, "resolution", "1920x1080 – Grüße"));
  EXPECT_TRUE(WriteRegistryStringW(kWideFolder, "x", "-12"));
  EXPECT_EQ(ReadRegistryString(kFolder, "resolution", "d", false, false), "1920x1080 – Grüße");
  EXPECT_EQ(ReadRegistryStringW(kWideFolder, "resolution", "d", false, false), "1920x1080 – Grüße");
  EXPECT_EQ(ReadRegistryInt(kFolder, "x", 0, false), -12);
  EXPECT_EQ(ReadRegistryIntW(kWideFolder, "x", 0, false), -12);
  // A text reaches the store the way it would pass through wide text.
  EXPECT_TRUE(WriteRegistryString(kFolder, "cut", std::string("kept\0dropped", 12)));
  // The stored value ends at the embedded zero byte.
  EXPECT_EQ(Stored("cut"), "kept");
  EXPECT_TRUE(loggedErrors.empty());
}

TEST_F(Registry, EveryReaderOnAMissingFolderCreatesItWithTheDefaultWhenAsked) {
  struct Reader {
    const char* name;
    std::function<std::string(bool create)> read;
  };
  const Reader readers[] = {
      {"string", [](bool c) { return ReadRegistryString(kFolder, "v", "dflt", c, false); }},
      {"wide string", [](bool c) { return ReadRegistryStringW(kWideFolder, "v", "dflt", c, false); }},
      {"int", [](bool c) { return std::to_string(ReadRegistryInt(kFolder, "v", 77, c)); }},
      {"wide int", [](bool c) { return std::to_string(ReadRegistryIntW(kWideFolder, "v", 77, c)); }},
  };
  for (const Reader& reader : readers) {
    fs::remove_all(config_ / kFolder);
    // Integer readers default to 77 and string readers to dflt; the choice depends on the reader
    // names ending in int.
    const std::string expected = std::string(reader.name).ends_with("int") ? "77" : "dflt";

    // Without create, a missing folder yields the default, and nothing at all appears under the
    // config folder.
    EXPECT_EQ(reader.read(false), expected) << reader.name;
    EXPECT_TRUE(fs::is_empty(config_.path())) << reader.name << ": nothing may be created";

    // With create, the folder is made and the default is written as the value.
    EXPECT_EQ(reader.read(true), expected) << reader.name;
    EXPECT_EQ(Stored("v"), expected) << reader.name;
  }
  fs::remove_all(config_ / kFolder);
  // The clamped reader, which has no create flag, still creates the folder and stores its default.
  EXPECT_EQ(ReadRegistryIntClamped(kWideFolder, "v", 100, 5, 400), 100);
  EXPECT_EQ(Stored("v"), "100");
  EXPECT_TRUE(loggedErrors.empty());
}

TEST_F(Registry, AMissingValueInAnExistingFolderIsStoredEvenWithoutCreate) {
  Store("other", "1");
  // The folder exists because of other, so the missing value is stored with its default even
  // though create is false. other is left untouched.
  EXPECT_EQ(ReadRegistryString(kFolder, "logging", "0", false, false), "0");
  EXPECT_EQ(Stored("logging"), "0");
  EXPECT_EQ(Stored("other"), "1");
}

TEST_F(Registry, WriteBackIfEmpty) {
  struct Case {
    bool writeBackIfEmpty;
    std::string defaultValue, result, stored;
  };
  // With write-back, an empty stored value is replaced by the default, which is returned. Without
  // it, the empty text is returned and kept. An empty default leaves the value empty either way.
  const Case cases[] = {
      {true, "1", "1", "1"},
      {false, "1", "", ""},
      {true, "", "", ""},
  };
  for (const Case& c : cases) {
    Store("faceSize", "");
    EXPECT_EQ(ReadRegistryString(kFolder, "faceSize", c.defaultValue, true, c.writeBackIfEmpty), c.result);
    EXPECT_EQ(Stored("faceSize"), c.stored);
    Store("faceSize", "");
    EXPECT_EQ(ReadRegistryStringW(kWideFolder, "faceSize", c.defaultValue, true, c.writeBackIfEmpty), c.result);
    EXPECT_EQ(Stored("faceSize"), c.stored);
  }
}

TEST_F(Registry, IntegerReadersTakeTheLeadingNumberOrFallBackToTheDefault) {
  struct Case {
    std::string stored;
    int result;
    std::string storedAfter;
  };
  // A leading number is read as strtoll would read it. Empty text gives the default but is kept.
  // Text with no number, or outside int, gives the default and is overwritten with it.
  const Case cases[] = {
      {"42", 42, "42"},
      {" \t-7", -7, " \t-7"},
      {"+5", 5, "+5"},
      {"12abc", 12, "12abc"},
      {"0x10", 0, "0x10"},
      {"2147483647", INT_MAX, "2147483647"},
      {"-2147483648", INT_MIN, "-2147483648"},
      {"", 9, ""},  // empty: the default, not stored
      // Unusable texts: the default, stored in their place.
      {"abc", 9, "9"},
      {" ", 9, "9"},
      {"-", 9, "9"},
      {"+-1", 9, "9"},
      {"--1", 9, "9"},
      {"2147483648", 9, "9"},
      {"-2147483649", 9, "9"},
      {"99999999999999999999999", 9, "9"},
  };
  // Each case runs once per form, and the stored text is set again in between, since a reader may
  // overwrite it.
  for (const Case& c : cases) {
    Store("gpuIndex", c.stored);
    EXPECT_EQ(ReadRegistryInt(kFolder, "gpuIndex", 9, false), c.result) << c.stored;
    EXPECT_EQ(Stored("gpuIndex"), c.storedAfter) << c.stored;
    Store("gpuIndex", c.stored);
    EXPECT_EQ(ReadRegistryIntW(kWideFolder, "gpuIndex", 9, false), c.result) << c.stored;
    EXPECT_EQ(Stored("gpuIndex"), c.storedAfter) << c.stored;
  }
  EXPECT_TRUE(loggedErrors.empty());
}

TEST_F(Registry, ClampedReaderRaisesToTheMinimumThenLowersToTheMaximum) {
  struct Case {
    std::string stored;
    int defaultValue, minimum, maximum, result;
  };
  // The value is raised to the minimum first and then lowered to the maximum, so with minimum 10
  // above maximum 3 the result is 3. An unusable text takes the default, which is clamped too
  // (1000 becomes 400).
  const Case cases[] = {
      {"1000", 100, 5, 400, 400}, {"-3", 100, 5, 400, 5},   {"50", 100, 5, 400, 50},
      {"abc", 100, 5, 400, 100},  {"abc", 1000, 5, 400, 400}, {"7", 7, 10, 3, 3},  // minimum above maximum
  };
  for (const Case& c : cases) {
    Store("scaleFactor", c.stored);
    EXPECT_EQ(ReadRegistryIntClamped(kWideFolder, "scaleFactor", c.defaultValue, c.minimum, c.maximum), c.result)
        << c.stored;
  }
}

TEST_F(Registry, NarrowFormReads127AndWideForm255Utf16Units) {
  struct Case {
    std::string stored;
    bool narrowReads, wideReads;
  };
  // Each emoji takes 4 UTF-8 bytes but two UTF-16 units, so these cases show the limits are
  // counted in UTF-16 units. They are not counted in bytes or code points.
  std::string emoji63 = "";
  for (int i = 0; i < 63; ++i) emoji63 += "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {std::string(127, 'a'), true, true},
      {std::string(128, 'a'), false, true},
      {std::string(200, 'a'), false, true},
      {std::string(255, 'a'), false, true},
      {std::string(256, 'a'), false, false},
      {emoji63 + "a", true, true},                    // 63 surrogate pairs + 1 = 127 units
      {emoji63 + "\xF0\x9F\x98\x80", false, true},    // 128 units
  };
  // A value too long for a form is treated as unusable: the default is returned and stored over
  // it.
  for (const Case& c : cases) {
    Store("path", c.stored);
    EXPECT_EQ(ReadRegistryStringW(kWideFolder, "path", "d", false, false), c.wideReads ? c.stored : "d");
    EXPECT_EQ(Stored("path"), c.wideReads ? c.stored : "d") << "too long a value is replaced by the default";
    Store("path", c.stored);
    EXPECT_EQ(ReadRegistryString(kFolder, "path", "d", false, false), c.narrowReads ? c.stored : "d");
    EXPECT_EQ(Stored("path"), c.narrowReads ? c.stored : "d");
  }
}

TEST_F(Registry, ADamagedFileNeverStopsTheReaders) {
  fs::create_directories(config_ / kFolder);
  // The text is not valid JSON. The reader writes one line to standard error, moves the file aside
  // as settings.json.corrupt and stores a fresh value, without calling errorLogger.
  test::WriteFile(config_ / kFolder / "settings.json", "{\"WIN_MAX\": 1, oops");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadRegistryIntW(kWideFolder, "WIN_MAX", 0, true), 0);
  const std::string complaint = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
  EXPECT_EQ(Stored("WIN_MAX"), "0");
  EXPECT_TRUE(fs::exists(config_ / kFolder / "settings.json.corrupt"));
  EXPECT_TRUE(loggedErrors.empty());
}

TEST_F(Registry, FailuresGoToTheErrorLoggerOnly) {
  // A folder name that cannot be stored cannot be created.
  EXPECT_EQ(ReadRegistryString("../escape", "v", "d", true, false), "d");
  EXPECT_FALSE(WriteRegistryString("../escape", "v", "x"));
  // The name leads out of the config folder and is refused with EINVAL. Across both calls, only a
  // single message reaches the logger.
  EXPECT_EQ(loggedErrors, std::vector<std::string>{"Cannot create the settings folder ../escape: Invalid argument"});

  // The folder exists but its file cannot be replaced.
  loggedErrors.clear();
  // A folder named like the settings file makes the replace fail with EISDIR. Standard error is
  // captured and dropped, so only the logger is checked.
  fs::create_directories(config_ / kFolder / "settings.json");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteRegistryString(kFolder, "v", "x"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(loggedErrors, std::vector<std::string>{"Cannot write the settings file " +
                                                    (config_ / kFolder / "settings.json").string() +
                                                    ": Is a directory"});
}

// What a start does with its settings: each reader finds its value missing
// and writes the default back, twice over, and a value is written. True when
// every reader gave its default.
bool ReadAndWriteAsAStartDoes() {
  // Each round runs seven clamped integer reads, one string read with write-back and one write.
  // The second round meets the same failures again, which the single expected line per case must
  // absorb.
  bool defaults = true;
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"WIN_MAX", "x", "y", "width", "height", "gpuIndex", "faceSize"})
      defaults &= ReadRegistryIntClamped(kWideFolder, name, 7, 0, 100) == 7;
    defaults &= ReadRegistryString(kFolder, "resolution", "d", true, true) == "d";
    WriteRegistryString(kFolder, "WIN_MAX", "1");
  }
  return defaults;
}

// Settings that cannot be written (or not even looked at) meet every reader
// and writer of a start: the user sees one line per file and reason, through
// the default error logger as in the program, and the defaults apply.
TEST_F(Registry, SettingsThatCannotBeWrittenAreReportedOncePerStart) {
  // The real logger is used here, so the captured standard error shows what a user would see.
  errorLogger = LogErrorToStderr;
  struct Case {
    const char* what;
    bool asOtherUser;  // in a folder of root's, which the other user may not write into
    std::function<void(const fs::path& home)> plant;
    std::function<std::string(const fs::path& file)> lines;
  };
  const Case cases[] = {
      {"a file on the way", false, [](const fs::path& home) { test::WriteFile(home, ""); },
       [](const fs::path& file) {
         // A file in the config folder's place makes folder creation fail with ENOTDIR.
         return "Cannot create the settings folder " + file.parent_path().string() + ": Not a directory\n";
       }},
      {"a link loop on the way", false, [](const fs::path& home) { fs::create_symlink(home, home); },
       [](const fs::path& file) {
         // A symlink to itself fails at the first read with ELOOP.
         return "Cannot read settings file " + file.string() + ": Too many levels of symbolic links\n";
       }},
      // The folder is there, the file is what cannot be written, and the line
      // says so.
      {"a folder that takes no file", true, [](const fs::path& home) { fs::create_directories(home / kFolder); },
       [](const fs::path& file) {
         return "Cannot write the settings file " + file.string() + ": Permission denied\n";
       }},
      // What fails is the lock file, not the settings file it locks.
      {"a folder in the lock file's place", false,
       [](const fs::path& home) { fs::create_directories(home / kFolder / "settings.json.lock"); },
       [](const fs::path& file) {
         // The lock file is named after the settings file with .lock appended.
         return "Cannot open the settings lock file " + file.string() + ".lock: Is a directory\n";
       }},
      // The store's own line about the file covers the writes that fail for
      // the same reason.
      {"a damaged file that cannot be locked", true,
       [](const fs::path& home) {
         fs::create_directories(home / kFolder);
         test::WriteFile(home / kFolder / "settings.json", "{");
       },
       [](const fs::path& file) {
         return "Settings file " + file.string() + " is damaged and cannot be locked: Permission denied\n";
       }},
      {"a damaged file that cannot be set aside", true,
       [](const fs::path& home) {
         fs::create_directories(home / kFolder);
         test::WriteFile(home / kFolder / "settings.json", "{");
         test::WriteFile(home / kFolder / "settings.json.lock", "");
         // The lock file is made writable to all so the other user can take the lock, leaving the
         // move of the damaged file aside as the step that fails.
         fs::permissions(home / kFolder / "settings.json.lock", fs::perms(0666));
       },
       [](const fs::path& file) {
         return "Cannot set aside damaged settings file " + file.string() + ": Permission denied\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases that act as another user run only as root; otherwise they are skipped with a printed
    // note.
    if (c.asOtherUser && !test::RunningAsRoot()) {
      std::printf("skipped \"%s\": needs root to act as another user\n", c.what);
      continue;
    }
    const test::SharedFolder scratch;
    const fs::path home = scratch / "config";
    // The broken state is planted before XDG_CONFIG_HOME points at it.
    c.plant(home);
    test::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", home.string());
    std::string errors;
    bool defaults = false;
    if (c.asOtherUser) {
      // The child's standard error goes to a file of its own making.
      const fs::path errorsFile = scratch / "errors.txt";
      defaults = test::RunAsUser(test::kOtherUser, [&] {
                   // The child creates a fresh file as the other user, with O_EXCL, and dup2 sends
                   // its standard error there. Returning 2 marks a setup failure, apart from 1,
                   // which means the defaults did not apply.
                   const int fd = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                   if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 2;
                   return ReadAndWriteAsAStartDoes() ? 0 : 1;
                 }) == 0;
      errors = test::ReadFile(errorsFile);
    } else {
      testing::internal::CaptureStderr();
      defaults = ReadAndWriteAsAStartDoes();
      errors = testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(defaults);
    // Exactly one line for the whole start, however many reads and writes met the failure.
    EXPECT_EQ(errors, c.lines(home / kFolder / "settings.json"));
  }
}

TEST(RegistryErrorLogger, DefaultWritesTheMessageAsALineOnStandardError) {
  // Outside the fixture, the logger is still the one that writes to standard error.
  EXPECT_EQ(errorLogger.load(), &LogErrorToStderr);
  testing::internal::CaptureStderr();
  LogErrorToStderr("Cannot write the settings file x: Read-only file system");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot write the settings file x: Read-only file system\n");
}

}  // namespace
}  // namespace tarsel
