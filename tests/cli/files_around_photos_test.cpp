// The files around the photos, as the real program meets them: settings files
// that are not what they should be, inputs the command line cannot take, and
// a run stopped by a signal while it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path Tarsel() { return test::BinaryFolder() / "tarsel"; }

// A run as a script makes it: its standard input an open pipe that delivers
// nothing, standard error apart. `leavesEngine`: the run ends early, with
// the engine left to process exit, which a leak checker would turn into an
// exit code of its own.
test::ChildResult RunTarsel(const std::vector<std::string>& args, const fs::path& config, bool leavesEngine = false) {
  std::vector<std::string> argv{Tarsel().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  test::ChildOptions options;
  // A start for the window reads its settings before it finds no display.
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.environment = {{"XDG_CONFIG_HOME", config.string()}};
  if (leavesEngine) options.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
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
    const test::ChildResult second = RunTarsel(windowStart, config.path(), true);
    ASSERT_EQ(second.exitCode, kExitUnexpectedError) << second.errors;
    EXPECT_EQ(Count(second.errors, "damaged"), 1) << second.errors;
    EXPECT_EQ(Count(second.errors, SetAsideLine(library)), 1) << second.errors;
    EXPECT_TRUE(fs::exists(fs::symlink_status(program.string() + ".corrupt")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(library.string() + ".corrupt")));

    for (const bool window : {false, true}) {
      const test::ChildResult next = RunTarsel(window ? windowStart : commandLine, config.path(), window);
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

    const test::ChildResult windowStart = RunTarsel({(folder / "a.png").string()}, home, true);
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
    const test::ChildResult run = RunTarsel(c.args, config.path(), true);
    EXPECT_EQ(run.exitCode, kExitCommandLineRefused);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 3);  // nothing written
}

std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(entry.path().filename());
  return names;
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
  const std::vector<std::string> args{Tarsel().string(), "-input", photo.string(), "-o", output.string()};
  test::ChildOptions options;
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  options.environment = {
      {"XDG_CONFIG_HOME", config.string()},
      {"LD_PRELOAD", (test::BinaryFolder() / "libtarsel_held_rename.so").string()},
      {"TARSEL_TEST_HOLD_RENAME_OF", '.' + output.filename().string() + ".tmp-"},
      {"TARSEL_TEST_HOLD_RENAME_FD", std::to_string(held[1])},
      // In sanitizer builds the preloaded library comes before the
      // sanitizer's runtime, which is harmless for it.
      {"ASAN_OPTIONS", std::string(sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0"}};
  const std::vector<std::string> environment = test::ChildEnvironment(options);
  const std::vector<char*> argv = test::ExecPointers(args), envp = test::ExecPointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(held[1]);
  if (spawned != 0) {
    close(held[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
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

}  // namespace
}  // namespace tarsel
