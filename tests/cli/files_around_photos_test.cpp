// The files around the photos, as the real program meets them: settings files
// that are not what they should be, inputs the command line cannot take, and
// a run stopped by a signal while it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "test_support/child_process.h"
#include "test_support/hanging_driver.h"
#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path Tarsel() { return test::BinaryFolder() / "tarsel"; }

// A run as a script makes it: its standard input an open pipe that delivers
// nothing, standard error apart.
test::ChildResult RunTarsel(const std::vector<std::string>& args, const fs::path& config) {
  std::vector<std::string> argv{Tarsel().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  test::ChildOptions options;
  // A start for the window reads its settings before it finds no display.
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.environment = {{"XDG_CONFIG_HOME", config.string()}};
  options.errorsApart = true;
  options.holdInput = true;
  options.timeout = 120s;
  return test::RunChild(argv, options);
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string SetAsideLine(const fs::path& file) {
  return "Settings file " + file.string() + " is damaged; set aside as " + file.string() + ".corrupt, defaults apply\n";
}

// The program's settings and the inference library's, each replaced by
// something a start must survive: it neither hangs nor runs out of memory,
// says so once, and the next start is clean.
TEST(FilesAroundPhotos, DamagedOrSpecialSettingsFilesNeitherHangNorStopAStart) {
  test::ScratchFolder folder("settings");
  test::WriteTestPhoto(folder / "a.png", test::TestPhoto(FIF_PNG));
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> programSettings, librarySettings;
  };
  const Case cases[] = {
      {"a FIFO and a link to /dev/zero",
       [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
      {"100 MB and a megabyte of [",
       [](const fs::path& file) {
         test::WriteFile(file, "{\"x\":\"");
         fs::resize_file(file, 100'000'000);  // sparse: no disk, and no memory unless read
       },
       [](const fs::path& file) { test::WriteFile(file, std::string(1 << 20, '[')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScratchFolder config("config");
    const fs::path program = config / "Lumevo Tarsel" / "settings.json";
    const fs::path library = config / "CorVane" / "settings.json";
    fs::create_directories(program.parent_path());
    fs::create_directories(library.parent_path());
    c.programSettings(program);
    c.librarySettings(library);

    // The command line reads the program's settings; a start for the window
    // also reads the library's (its log switch), then finds no display.
    const std::vector<std::string> commandLine{"-input", (folder / "a.png").string(), "-o",
                                               (folder / "out.png").string()};
    const std::vector<std::string> windowStart{(folder / "a.png").string()};
    const test::ChildResult first = RunTarsel(commandLine, config.path());
    ASSERT_EQ(first.exitCode, kExitOk) << first.errors;
    EXPECT_EQ(Count(first.errors, SetAsideLine(program)), 1) << first.errors;
    const test::ChildResult second = RunTarsel(windowStart, config.path());
    ASSERT_EQ(second.exitCode, kExitUnexpectedError) << second.errors;
    EXPECT_EQ(Count(second.errors, "damaged"), 1) << second.errors;
    EXPECT_EQ(Count(second.errors, SetAsideLine(library)), 1) << second.errors;
    EXPECT_TRUE(fs::exists(fs::symlink_status(program.string() + ".corrupt")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(library.string() + ".corrupt")));

    for (const bool window : {false, true}) {
      const test::ChildResult next = RunTarsel(window ? windowStart : commandLine, config.path());
      EXPECT_EQ(next.errors.find("damaged"), std::string::npos) << next.errors;
    }
    EXPECT_EQ(fs::status(program).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(library).permissions(), fs::perms(0600));
  }
}

// The lines of `text` that mention settings, sorted.
std::vector<std::string> SettingsLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    if (line.find("settings") != std::string::npos) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Settings that cannot be written or looked at: a start reads and writes back
// many values of the program's file and the library's, yet says so once per
// file, and runs on with its defaults.
TEST(FilesAroundPhotos, SettingsThatCannotBeWrittenAreReportedOncePerFile) {
  test::ScratchFolder folder("unwritable");
  test::WriteTestPhoto(folder / "a.png", test::TestPhoto(FIF_PNG));
  struct Case {
    const char* what;
    std::function<void(const fs::path& home)> plant;
    std::function<std::string(const fs::path& settingsFolder)> line;
  };
  const Case cases[] = {
      {"a file on the way", [](const fs::path& home) { test::WriteFile(home, ""); },
       [](const fs::path& settingsFolder) {
         return "Cannot create the settings folder " + settingsFolder.string() + ": Not a directory";
       }},
      {"a link loop on the way", [](const fs::path& home) { fs::create_symlink(home, home); },
       [](const fs::path& settingsFolder) {
         return "Cannot read settings file " + (settingsFolder / "settings.json").string() +
                ": Too many levels of symbolic links";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path home = folder / (std::string(c.what) + " config");
    c.plant(home);
    const test::ChildResult run =
        RunTarsel({"-input", (folder / "a.png").string(), "-o", (folder / "out.png").string()}, home);
    EXPECT_EQ(run.exitCode, kExitOk) << run.errors;
    EXPECT_TRUE(fs::exists(folder / "out.png"));
    EXPECT_EQ(SettingsLines(run.errors), std::vector<std::string>{c.line(home / "Lumevo Tarsel")});
    fs::remove(folder / "out.png");

    const test::ChildResult windowStart = RunTarsel({(folder / "a.png").string()}, home);
    EXPECT_EQ(windowStart.exitCode, kExitUnexpectedError) << windowStart.errors;
    EXPECT_EQ(SettingsLines(windowStart.errors),
              SettingsLines(c.line(home / "CorVane") + "\n" + c.line(home / "Lumevo Tarsel")));
  }
}

// Refused before anything is written, with the reason on standard error and
// nothing on standard output.
TEST(FilesAroundPhotos, InputsTheCommandLineCannotTakeAreRefused) {
  test::ScratchFolder folder("refused");
  test::WriteTestPhoto(folder / "photo.jpg", test::TestPhoto());
  fs::copy_file(folder / "photo.jpg", folder / "photo.jpg.bak");
  test::WriteFile(folder / "a.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
  struct Case {
    std::vector<std::string> args;
    std::string errors;
  };
  const Case cases[] = {
      {{"-input", (folder / "a.gif").string()},
       "Load Image Error: " + (folder / "a.gif").string() + " is not a JPEG, PNG, TIFF or BMP photo\n"},
      {{"-input", (folder / "photo.jpg.bak").string()},
       "Load Image Error: " + (folder / "photo.jpg.bak").string() +
           ": the extension .bak is not one of .jpg, .jpeg, .png, .bmp, .tif, .tiff\n"},
      {{"-input", (folder / "x.gif").string()},
       "Load Image Error: Cannot get read access to file " + (folder / "x.gif").string() +
           ": No such file or directory\n"},
      {{"-o", (folder / "out.jpg").string(), "-input"}, "Command Line Error: Missing input value\n"},
      {{"-input", (folder / "photo.jpg").string(), "-h", "9"}, "Command Line Error: Invalid resolution value: 9\n"},
  };
  const test::ScratchFolder config("config");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const test::ChildResult run = RunTarsel(c.args, config.path());
    EXPECT_EQ(run.exitCode, kExitCommandLineRefused);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 3);  // nothing written
}

// Waits for an event of `watch` (a file made, opened, ...) on a file whose
// name starts with `prefix`; false after `timeout`.
bool WaitForFileEvent(int watch, const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  alignas(inotify_event) char buffer[8192];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = read(watch, buffer, sizeof buffer);
    for (char* at = buffer; got > 0 && at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && std::string(event->name).starts_with(prefix)) return true;
      at += sizeof(inotify_event) + event->len;
    }
  }
  return false;
}

std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(entry.path().filename());
  return names;
}

// Starts the program with `arguments`, the settings in `config` and the
// variables of `environment` added to this process's, its standard input and
// output /dev/null; its process id, or -1.
pid_t StartTarsel(const std::vector<std::string>& arguments, const fs::path& config,
                  std::vector<std::pair<std::string, std::string>> environment = {}) {
  std::vector<std::string> args{Tarsel().string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  test::ChildOptions options;
  options.environment = std::move(environment);
  options.environment.emplace_back("XDG_CONFIG_HOME", config.string());
  const std::vector<std::string> variables = test::ChildEnvironment(options);
  const std::vector<char*> argv = test::ExecPointers(args), envp = test::ExecPointers(variables);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) ADD_FAILURE() << "cannot start " << argv[0];
  return started ? pid : -1;
}

// Starts the program on the photo with its save held just before the
// result's temporary file takes the output's name (held_rename.c), and sends
// `signal` once it is held there. The exit status, and whether the save was
// held (a program that ended before it is killed).
struct SignalledRun {
  int status = 0;
  bool held = false;
};

SignalledRun RunAndSignalDuringTheSave(const fs::path& photo, const fs::path& output, const fs::path& config,
                                       int signal) {
  SignalledRun run;
  int held[2];
  if (pipe2(held, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return run;
  }
  fcntl(held[1], F_SETFD, 0);  // the program's end, inherited
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  const pid_t pid =
      StartTarsel({"-input", photo.string(), "-o", output.string()}, config,
                  {{"LD_PRELOAD", (test::BinaryFolder() / "libtarsel_held_rename.so").string()},
                   {"TARSEL_TEST_HOLD_RENAME_OF", '.' + output.filename().string() + ".tmp-"},
                   {"TARSEL_TEST_HOLD_RENAME_FD", std::to_string(held[1])},
                   // In sanitizer builds the preloaded library comes before the
                   // sanitizer's runtime, which is harmless for it.
                   {"ASAN_OPTIONS", std::string(sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0"}});
  close(held[1]);
  if (pid < 0) {
    close(held[0]);
    return run;
  }
  // A byte once the save is held; the end of the pipe when the program ended
  // without getting there.
  char byte = 0;
  run.held = read(held[0], &byte, 1) == 1;
  close(held[0]);
  kill(pid, run.held ? signal : SIGKILL);
  EXPECT_EQ(waitpid(pid, &run.status, 0), pid);
  return run;
}

// A signal while the result is being saved: the temporary file goes, the
// file it would have replaced stays as it was, and the run ends with 128 +
// the signal, as the signal's own end would say.
TEST(FilesAroundPhotos, ASignalDuringASaveLeavesNoTemporaryFile) {
  test::ScratchFolder folder("signal");
  test::WriteTestPhoto(folder / "photo.bmp", test::TestPhoto(FIF_BMP));
  const fs::path output = folder / "out" / "photo.bmp";
  fs::create_directory(output.parent_path());
  const test::ScratchFolder config("config");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    test::WriteFile(output, "the result of an earlier run");
    const SignalledRun run = RunAndSignalDuringTheSave(folder / "photo.bmp", output, config.path(), signal);
    ASSERT_TRUE(run.held) << "the save never came to rename its temporary file";
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by the signal itself: nothing handled it";
    EXPECT_EQ(WEXITSTATUS(run.status), 128 + signal);
    EXPECT_EQ(TemporaryFilesIn(output.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFile(output), "the result of an earlier run");
  }
}


// Every termination signal is handled from the start of a run on, before
// anything is written: here each one arrives as the start opens the settings'
// lock to write its first value and waits for it (the test holds it).
TEST(FilesAroundPhotos, ASignalBeforeTheFirstWriteIsHandledToo) {
  const test::ScratchFolder config("config");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::vector<int> locks;
  for (const char* key : {"Lumevo Tarsel", "CorVane"}) {
    fs::create_directories(config / key);
    locks.push_back(open((config / key / "settings.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(flock(locks.back(), LOCK_EX), 0);
    ASSERT_GE(inotify_add_watch(watch, (config / key).c_str(), IN_OPEN), 0);
  }
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t pid = StartTarsel({"-input", "photo.jpg"}, config.path());
    ASSERT_GT(pid, 0);
    const bool opened = WaitForFileEvent(watch, "settings.json.lock", 120s);
    EXPECT_TRUE(opened) << "the start never wrote a setting";
    kill(pid, opened ? signal : SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: nothing handled it yet";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  }
  close(watch);
  for (const int lock : locks) close(lock);
  for (const char* key : {"Lumevo Tarsel", "CorVane"}) {
    EXPECT_EQ(TemporaryFilesIn(config / key), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(config / key / "settings.json"));
  }
}

// A result beyond the file-size limit (ulimit -f) fails as on a full disk,
// with the reason, exit code 2 and no temporary file left, instead of
// SIGXFSZ ending the run halfway through the write.
TEST(FilesAroundPhotos, AFileSizeLimitFailsTheSaveWithItsReason) {
  test::ScratchFolder folder("size-limit");
  // 180 KB as an uncompressed BMP; the settings stay far below the limit.
  test::WriteTestPhoto(folder / "a.bmp", test::TestPhoto(FIF_BMP, test::PhotoLayout::kRgb, 300, 200));
  fs::create_directory(folder / "out");
  const test::ScratchFolder config("config");
  test::ChildOptions options;
  options.environment = {{"XDG_CONFIG_HOME", config.path().string()}};
  options.errorsApart = true;
  options.holdInput = true;
  options.timeout = 120s;
  const test::ChildResult run = test::RunChild({"prlimit", "--fsize=65536", Tarsel().string(), "-input",
                                                (folder / "a.bmp").string(), "-o", (folder / "out/").string()},
                                               options);
  EXPECT_EQ(run.exitCode, kExitPhotoFailed) << run.errors;
  EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "out"), {}), 0);
}

// An OpenCL driver that never answers neither holds a run up for ever nor
// outlives it: after a few seconds the run goes on as on a machine without
// OpenCL devices, and a run that is ended meanwhile takes the driver's
// processes with it.
TEST(FilesAroundPhotos, AHangingOpenClDriverHoldsARunUpForAFewSecondsOnly) {
  test::ScratchFolder folder("hanging-driver");
  test::WriteTestPhoto(folder / "a.png", test::TestPhoto(FIF_PNG));
  const test::ScratchFolder config("config");
  test::HangingDriver driver;
  test::ScopedEnvironment environment;
  for (const auto& [name, value] : driver.Environment()) environment.Set(name, value);

  const pid_t stopped = StartTarsel({"-input", (folder / "a.png").string(), "-o", (folder / "stopped.png").string()},
                                    config.path());
  ASSERT_GT(stopped, 0);
  const std::vector<pid_t> hung = driver.AwaitReport(120s);
  kill(stopped, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(stopped, &status, 0), stopped);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  ASSERT_EQ(hung.size(), 2u) << "the device listing never reached the driver";
  EXPECT_TRUE(test::AwaitEnded(hung, 30s));

  const test::ChildResult run =
      RunTarsel({"-input", (folder / "a.png").string(), "-o", (folder / "out.png").string()}, config.path());
  EXPECT_EQ(run.exitCode, kExitOk) << run.errors;
  EXPECT_TRUE(fs::exists(folder / "out.png"));
  EXPECT_NE(run.errors.find("a driver gave no answer within 5 seconds"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("No OpenCL devices found"), std::string::npos) << run.errors;
  const std::vector<pid_t> timedOut = driver.AwaitReport(30s);
  ASSERT_EQ(timedOut.size(), 2u);
  EXPECT_TRUE(test::AwaitEnded(timedOut, 30s));
}

// A start leaves nothing in the user's folders but what it says it keeps
// (the settings, the endpoint cache), also one whose command line is refused:
// what the OpenCL drivers write while the devices are listed goes too.
TEST(FilesAroundPhotos, AStartLeavesNothingInTheUsersFoldersButWhatItKeeps) {
  const test::ScratchFolder config("config"), home("home"), cache("cache"), temp("temp");
  test::ScopedEnvironment environment;
  environment.Set("HOME", home.path().string());
  environment.Set("XDG_CACHE_HOME", cache.path().string());
  environment.Set("TEMP", temp.path().string());
  const test::ChildResult run = RunTarsel({"-input"}, config.path());
  EXPECT_EQ(run.exitCode, kExitCommandLineRefused) << run.errors;
  EXPECT_TRUE(fs::is_empty(home.path()));
  EXPECT_TRUE(fs::is_empty(temp.path()));
  std::vector<std::string> kept;
  for (const auto& entry : fs::recursive_directory_iterator(cache.path()))
    kept.push_back(fs::relative(entry.path(), cache.path()).string());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"tarsel", "tarsel/endpoints_cache.txt"}));
}

}  // namespace
}  // namespace tarsel
