/*
 * Tests the log and text-file helpers. FormatLogLine turns a broken-down time and a message into
 * one line with unpadded date and time fields. AppendLogLine adds such lines to a named file in
 * the tarsel folder under XDG_CACHE_HOME. ReadTextFile returns a whole regular file's bytes, or an
 * empty string. The fixture points XDG_CACHE_HOME at a scratch folder and creates the tarsel
 * folder first, so appends land where the test can inspect them. The append tests check that the
 * log stays private and that links, FIFOs, files of others and a blocked folder are not written
 * through.
 */
#include "platform/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;

// Builds a std::tm the way the struct stores calendar values: years counted from 1900 and months
// from 0, so Time(2024, 3, 5, ...) gives tm_year 124 and tm_mon 2. Fields not set, such as tm_wday
// and tm_isdst, stay zero.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(LogFile, LineFormatHasNoLeadingZeros) {
  struct Case {
    std::tm time;
    std::string message, line;
  };
  // Fields are printed without zero padding (9:4:7, not 09:04:07), and one space separates the
  // time from the message. An empty message still leaves that space, and multibyte UTF-8 text
  // passes through unchanged.
  const Case cases[] = {
      {Time(2024, 3, 5, 9, 4, 7), "Starting interface", "2024-3-5 9:4:7 Starting interface\n"},
      {Time(1999, 12, 31, 23, 59, 59), "x", "1999-12-31 23:59:59 x\n"},
      {Time(2000, 1, 1, 0, 0, 0), "", "2000-1-1 0:0:0 \n"},
      {Time(2030, 10, 10, 10, 10, 10), "Grüße 😀", "2030-10-10 10:10:10 Grüße 😀\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogLine(c.time, c.message), c.line);
}

class LogFileInCacheFolder : public ::testing::Test {
 protected:
  LogFileInCacheFolder() {
    // Points the cache folder at the scratch folder, so the log path becomes
    // temp_/tarsel/corvane.log.
    environment_.Set("XDG_CACHE_HOME", temp_.path().string());
    fs::create_directory(temp_ / "tarsel");
    // The folder is created up front with owner-only permissions (0700), so the tests exercise
    // only what the appender does to the file inside it.
    fs::permissions(temp_ / "tarsel", fs::perms::owner_all);
  }

  fs::path LogPath() const { return temp_ / "tarsel" / "corvane.log"; }

  test::ScratchFolder temp_{"temp"};
  test::ScopedEnvironment environment_;
};

TEST_F(LogFileInCacheFolder, LinesAreAppendedWithTheLocalTimeToAPrivateFile) {
  // The clock is read before and after the appends, so the first line's timestamp must match some
  // second in [before, after]. A second boundary crossed during the calls is still accepted.
  const std::time_t before = std::time(nullptr);
  AppendLogLine("corvane.log", "Starting interface");
  AppendLogLine("corvane.log", "second");
  const std::time_t after = std::time(nullptr);

  const std::string text = test::ReadFile(LogPath());
  const std::size_t firstEnd = text.find('\n');
  ASSERT_NE(firstEnd, std::string::npos) << text;
  const std::string first = text.substr(0, firstEnd + 1);
  bool matched = false;
  // Formats each second of the window in local time, as the appender is expected to, and stops at
  // the first match.
  for (std::time_t t = before; t <= after && !matched; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    matched = first == FormatLogLine(local, "Starting interface");
  }
  EXPECT_TRUE(matched) << first;
  EXPECT_TRUE(text.ends_with(" second\n")) << text;
  // Exactly two lines, each ended by a bare newline with no carriage return.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  struct stat info {};
  ASSERT_EQ(stat(LogPath().c_str(), &info), 0);
  // The mask 07777 also takes in the setuid, setgid and sticky bits, so only owner read/write
  // passes.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(LogFileInCacheFolder, ALinkOrFifoAtTheLogPathIsNotWrittenThrough) {
  const fs::path target = temp_ / "target";
  test::WriteFile(target, "precious\n");
  // A symlink at the log path to one of the user's files: the append must not follow it, so the
  // target keeps its contents.
  fs::create_symlink(target, LogPath());
  AppendLogLine("corvane.log", "planted");
  EXPECT_EQ(test::ReadFile(target), "precious\n");

  // A dangling link must not create its target either.
  fs::remove(LogPath());
  fs::create_symlink(temp_ / "nowhere", LogPath());
  AppendLogLine("corvane.log", "planted");
  EXPECT_FALSE(fs::exists(temp_ / "nowhere"));

  // Nobody reads the FIFO: the call must return instead of waiting.
  fs::remove(LogPath());
  ASSERT_EQ(mkfifo(LogPath().c_str(), 0600), 0);
  AppendLogLine("corvane.log", "planted");
  // The FIFO is still there afterwards; the append neither removed nor replaced it.
  EXPECT_TRUE(fs::is_fifo(LogPath()));

  // Nor a hard link to one of the user's own files, which another user may
  // plant in a shared folder when the file is open to others: what it names
  // is no log, and its permissions stay the user's.
  fs::remove(LogPath());
  fs::permissions(target, fs::perms(0666));
  fs::create_hard_link(target, LogPath());
  AppendLogLine("corvane.log", "planted");
  EXPECT_EQ(test::ReadFile(target), "precious\n");
  // The append's own tightening to 0600 must not reach the target through the hard link.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0666));

  // Another user's file under the name is not written into.
  fs::remove(LogPath());
  test::WriteFile(LogPath(), "theirs\n");
  // chown to another uid succeeds only with privilege; otherwise this case is skipped without a
  // failure.
  if (chown(LogPath().c_str(), 65534, 65534) == 0) {
    AppendLogLine("corvane.log", "planted");
    EXPECT_EQ(test::ReadFile(LogPath()), "theirs\n");
  }
}

TEST_F(LogFileInCacheFolder, AnOwnLogThatOthersMayReadBecomesPrivate) {
  test::WriteFile(LogPath(), "old\n");
  // A log the user owns that group and others may read (0644) is tightened to 0600 and still
  // appended to after the old content.
  fs::permissions(LogPath(), fs::perms(0644));
  AppendLogLine("corvane.log", "new");
  EXPECT_EQ(fs::status(LogPath()).permissions(), fs::perms(0600));
  EXPECT_TRUE(test::ReadFile(LogPath()).ends_with(" new\n"));
}

TEST_F(LogFileInCacheFolder, AnUnusableFolderDropsTheLine) {
  const test::ScratchFolder cache("cache");
  environment_.Set("XDG_CACHE_HOME", cache.path().string());
  test::WriteFile(cache / "tarsel", "");  // a file where the folder would be
  AppendLogLine("corvane.log", "lost");
  // The placeholder file stays empty, so the line was dropped rather than written into the file
  // that has the folder's name.
  EXPECT_EQ(test::ReadFile(cache / "tarsel"), "");
}

TEST(ReadTextFile, WholeFileBytesOrEmpty) {
  test::ScratchFolder folder;
  // The explicit length of 11 keeps the embedded zero byte, the 0xff byte and the CRLF.
  // ReadTextFile must return them byte for byte, with no text-mode translation.
  const std::string bytes("{\"a\":\0\xff\r\n}", 11);
  test::WriteFile(folder / "settings.json", bytes);
  EXPECT_EQ(ReadTextFile(folder / "settings.json"), bytes);

  // 300000 bytes with a zero at offset 123456: a read that stops at a zero byte, or returns only
  // part of the file, fails the comparison.
  std::string large(300000, 'x');
  large[123456] = '\0';
  test::WriteFile(folder / "large", large);
  EXPECT_EQ(ReadTextFile(folder / "large"), large);

  EXPECT_EQ(ReadTextFile(folder / "missing"), "");
  EXPECT_EQ(ReadTextFile(folder.path()), "");  // a folder is no text
}

TEST(ReadTextFile, OnlyRegularFilesUpToTheCap) {
  test::ScratchFolder folder;
  // A file of exactly kMaximumTextFileBytes is read in full. One byte more, and the whole read
  // yields an empty string rather than a truncated prefix.
  const std::string atCap(static_cast<std::size_t>(kMaximumTextFileBytes), '{');
  test::WriteFile(folder / "at-cap", atCap);
  EXPECT_EQ(ReadTextFile(folder / "at-cap"), atCap);
  test::WriteFile(folder / "over-cap", atCap + "}");
  EXPECT_EQ(ReadTextFile(folder / "over-cap"), "");
  // Devices that never end, or never deliver: refused at once.
  EXPECT_EQ(ReadTextFile("/dev/zero"), "");
  // A FIFO with no writer: reading it must not wait for one.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadTextFile(folder / "fifo"), "");
}

}  // namespace
}  // namespace tarsel
