// The command line as scripts and the users of a shared machine run it:
// nothing waits for a key, a folder another run made meanwhile is used, any
// name the file system takes is saved, and what a user may not read or write
// is refused with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "test_support/child_process.h"
#include "test_support/other_user.h"
#include "test_support/test_environment.h"
#include "test_support/test_photos.h"

namespace tarsel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path Tarsel() { return test::BinaryFolder() / "tarsel"; }

// A run without a display, its settings in `config`.
test::ChildOptions RunOptions(const fs::path& config) {
  test::ChildOptions options;
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.environment = {{"XDG_CONFIG_HOME", config.string()}};
  options.errorsApart = true;
  options.timeout = 120s;
  return options;
}

std::vector<std::string> TarselWith(const std::vector<std::string>& args) {
  std::vector<std::string> argv{Tarsel().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// A script run from a terminal (`for f in *; do tarsel -input "$f"; done`)
// goes on past a refusal: the reason is on standard error, and nobody is
// asked to press a key.
TEST(CommandLineRuns, ARefusalInATerminalEndsWithoutWaitingForAKey) {
  const test::ScratchFolder folder("terminal");
  const fs::path photo = folder / "a.jpg";
  test::WriteTestPhoto(photo, test::TestPhoto());
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string errors;
  };
  const Case cases[] = {
      {{"-dpeth", "30", "-input", photo.string()}, kExitCommandLineRefused, "Unknown option: -dpeth"},
      {{"-input", (folder / "missing").string()}, kExitCommandLineRefused, "doesn't exist"},
      {{"-input", photo.string(), "-h", "9"}, kExitCommandLineRefused, "Invalid resolution value: 9"},
      // No photo for the window: the argument list, then the loader's reason.
      {{(folder / "missing.jpg").string()}, kExitPhotoFailed, "No such file or directory"},
  };
  const test::ScratchFolder config("config");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    test::ChildOptions options = RunOptions(config.path());
    options.terminalInput = true;
    const test::ChildResult run = test::RunChild(TarselWith(c.args), options);
    EXPECT_EQ(run.exitCode, c.exitCode) << "(-1: still waiting when it was ended)\n" << run.errors;
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
  }
}

// Two runs that make the same new output folder at once: the folder that
// the other run made between this one's look and its mkdir is used, as the
// one this run would have made.
TEST(CommandLineRuns, AnOutputFolderAnotherRunMakesMeanwhileIsUsed) {
  const test::ScratchFolder folder("meanwhile");
  const fs::path photo = folder / "a.jpg";
  test::WriteTestPhoto(photo, test::TestPhoto());
  struct Case {
    std::vector<std::string> args;
    std::string madeMeanwhile;  // as the program names it to mkdir
    fs::path result;
  };
  const Case cases[] = {
      {{"-input", photo.string(), "-output", (folder / "named").string() + "/"}, (folder / "named").string() + "/",
       folder / "named" / "a.jpg"},
      {{"-input", photo.string()}, (folder / "Retouched").string(), folder / "Retouched" / "a_retouched.jpg"},
  };
  const test::ScratchFolder config("config");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.madeMeanwhile);
    test::ChildOptions options = RunOptions(config.path());
    const fs::path preloaded = test::BinaryFolder() / "libtarsel_folder_made_meanwhile.so";
    options.environment.emplace_back("LD_PRELOAD", preloaded.string());
    options.environment.emplace_back("TARSEL_TEST_FOLDER_MADE_MEANWHILE", c.madeMeanwhile);
    // The preloaded library comes before the sanitizers' run time.
    options.environment.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
    const test::ChildResult run = test::RunChild(TarselWith(c.args), options);
    EXPECT_EQ(run.exitCode, kExitOk) << run.errors;
    EXPECT_EQ(run.errors.find("Error creating output path"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_regular_file(c.result));
  }
}

// A name of up to 255 bytes and a path of up to 4095 bytes are what the file
// system takes; the result's temporary name beside it must fit as well.
TEST(CommandLineRuns, ResultsWithNamesAndPathsAtTheirLimitsAreSaved) {
  const test::ScratchFolder folder("limits");
  const fs::path photo = folder / "a.jpg";
  test::WriteTestPhoto(photo, test::TestPhoto());
  const fs::path targets[] = {
      folder / (std::string(251, 'n') + ".jpg"),
      test::MakePathOfLength(folder / "short-name", 4095, 5),
      test::MakePathOfLength(folder / "long-name", 4090, 240),
  };
  const test::ScratchFolder config("config");
  for (const fs::path& target : targets) {
    SCOPED_TRACE(std::to_string(target.native().size()) + " bytes");
    const test::ChildResult run =
        test::RunChild(TarselWith({"-input", photo.string(), "-output", target.string()}), RunOptions(config.path()));
    EXPECT_EQ(run.exitCode, kExitOk) << run.errors;
    EXPECT_EQ(test::ReadSavedPhoto(target).width, test::ReadSavedPhoto(photo).width);
  }
}

// Another user of the machine, in a group shared with others: a result that
// would replace a file the user may not write is refused and the run goes
// on; a replaced file stays in its group; a folder or photo the user may not
// read says so.
TEST(CommandLineRuns, WhatAUserMayNotWriteOrReadIsRefusedWithTheReason) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to act as another user";
  const test::SharedFolder shared;
  const uid_t user = test::kSecondUser;
  const fs::path home = shared / "home", photos = shared / "photos", out = shared / "out",
                 locked = shared / "locked", unreadable = shared / "unreadable";
  for (const fs::path& made : {home, photos, out, locked, unreadable}) fs::create_directory(made);
  for (const char* name : {"a.jpg", "b.jpg"}) {
    test::WriteTestPhoto(photos / name, test::TestPhoto());
    test::WriteTestPhoto(unreadable / name, test::TestPhoto());
    test::WriteFile(out / name, "old");
  }
  for (const auto& entry : fs::recursive_directory_iterator(shared.path()))
    ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
  ASSERT_EQ(chmod((out / "a.jpg").c_str(), 0444), 0);
  ASSERT_EQ(chown((out / "b.jpg").c_str(), user, test::kSharedGroup), 0);
  ASSERT_EQ(chmod((out / "b.jpg").c_str(), 0660), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod((unreadable / "a.jpg").c_str(), 0), 0);

  auto runAsUser = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                                  "--groups=" + std::to_string(test::kSharedGroup)};
    for (const std::string& arg : TarselWith(args)) argv.push_back(arg);
    test::ChildOptions options = RunOptions(home / "config");
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TEMP"})
      options.environment.emplace_back(variable, home.string());
    return test::RunChild(argv, options);
  };

  const test::ChildResult folderRun = runAsUser({"-input", photos.string(), "-output", out.string() + "/"});
  EXPECT_EQ(folderRun.exitCode, kExitPhotoFailed) << folderRun.errors;
  EXPECT_NE(folderRun.errors.find("Saving Image Error: Cannot write " + (out / "a.jpg").string() +
                                  ": Permission denied\n"),
            std::string::npos)
      << folderRun.errors;
  EXPECT_TRUE(test::ReadFile(out / "a.jpg") == "old") << "the read-only file was replaced";
  EXPECT_EQ(test::ReadSavedPhoto(out / "b.jpg").width, test::ReadSavedPhoto(photos / "b.jpg").width);
  struct stat replaced {};
  ASSERT_EQ(stat((out / "b.jpg").c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_uid, user);
  EXPECT_EQ(replaced.st_gid, test::kSharedGroup);
  EXPECT_EQ(replaced.st_mode & 07777, 0660u);

  const test::ChildResult lockedRun = runAsUser({"-input", locked.string()});
  EXPECT_EQ(lockedRun.exitCode, kExitCommandLineRefused) << lockedRun.errors;
  EXPECT_EQ(lockedRun.errors,
            "Command Line Error: Folder \"" + locked.string() + "\" cannot be read: Permission denied\n");

  // A photo of a folder run that cannot be read ends the run with its reason.
  const test::ChildResult unreadableRun = runAsUser({"-input", unreadable.string(), "-output", out.string() + "/"});
  EXPECT_EQ(unreadableRun.exitCode, kExitPhotoFailed) << unreadableRun.errors;
  EXPECT_NE(unreadableRun.errors.find("Load Image Error: Cannot get read access to file " +
                                      (unreadable / "a.jpg").string() + ": Permission denied\n"),
            std::string::npos)
      << unreadableRun.errors;
}

}  // namespace
}  // namespace tarsel
