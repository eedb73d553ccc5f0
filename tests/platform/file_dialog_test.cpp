// The file dialog as a program beside the window: its command line, its
// answer read without waiting, and its process ended and waited for. A fake
// zenity on PATH stands in for the real one.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_support/fake_desktop.h"

namespace tarsel::platform {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

TEST(FileDialogText, PatternsMatchEitherCaseOfTheLetters) {
  EXPECT_EQ(AnyCasePattern(".jpg"), "*.[jJ][pP][gG]");
  EXPECT_EQ(AnyCasePattern(".TIFF"), "*.[tT][iI][fF][fF]");
  EXPECT_EQ(AnyCasePattern(".j2k"), "*.[jJ]2[kK]");
  EXPECT_EQ(FilterArgument("Image Files", {".jpg", ".png"}), "Image Files (*.jpg; *.png) | *.[jJ][pP][gG] *.[pP][nN][gG]");
}

TEST(FileDialogText, CommandLinesOfBothModes) {
  FileDialogRequest open;
  open.title = "Open";
  open.filterName = "Image Files";
  open.extensions = {".jpg"};
  open.parentWindow = 4194311;
  EXPECT_EQ(FileDialogArguments(open),
            (Strings{"zenity", "--file-selection", "--title=Open", "--multiple", "--separator=\n",
                     "--file-filter=Image Files (*.jpg) | *.[jJ][pP][gG]", "--attach=4194311", "--modal"}));

  FileDialogRequest save;
  save.save = true;
  save.proposedPath = "/photos/a b;$(x)_retouched.jpg";  // handed on as one argument, never to a shell
  EXPECT_EQ(FileDialogArguments(save),
            (Strings{"zenity", "--file-selection", "--save", "--filename=/photos/a b;$(x)_retouched.jpg"}));
}

TEST(FileDialogText, AnswerLinesBecomePaths) {
  EXPECT_EQ(SplitDialogAnswer(""), Strings{});
  EXPECT_EQ(SplitDialogAnswer("/a/one.jpg\n"), Strings{"/a/one.jpg"});
  EXPECT_EQ(SplitDialogAnswer("/a/x|y.jpg\n\n/a/z.JPG"), (Strings{"/a/x|y.jpg", "/a/z.JPG"}));
}

class FileDialogRun : public ::testing::Test {
 protected:
  // Polls until the dialog has answered (at most a few seconds).
  std::optional<FileDialog::Answer> WaitForAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto answer = dialog.Poll()) return answer;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
  std::string Photo(const std::string& name) {
    test::WriteFile(desktop.folder() / name, "x");
    return (desktop.folder() / name).string();
  }
  bool Start(bool save = false) {
    FileDialogRequest request;
    request.save = save;
    std::string error;
    const bool started = dialog.Start(request, error);
    EXPECT_EQ(error, "");
    return started;
  }

  test::FakeDesktop desktop;
  FileDialog dialog;
};

TEST_F(FileDialogRun, ChosenFilesArriveInOrderWithoutThoseThatDoNotExist) {
  const std::string a = Photo("b.jpg"), b = Photo("a.JPG"), c = Photo("c d.png");
  desktop.SetDialogAnswer(a + "\n" + b + "\n" + (desktop.folder() / "gone.jpg").string() + "\n" + c + "\n");
  ASSERT_TRUE(Start());
  const auto answer = WaitForAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialog::Outcome::kChosen);
  EXPECT_EQ(answer->paths, (Strings{a, b, c}));
  EXPECT_EQ(answer->missing, Strings{(desktop.folder() / "gone.jpg").string()});  // for the user to be told
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_TRUE(test::ProcessGone(desktop.LastDialogPid()));
  EXPECT_FALSE(dialog.Poll());  // answered once
}

TEST_F(FileDialogRun, CancelFailureAndSaveMode) {
  desktop.SetDialogAnswer("", 1);
  ASSERT_TRUE(Start());
  auto answer = WaitForAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialog::Outcome::kCancelled);
  EXPECT_TRUE(answer->paths.empty());

  desktop.SetDialogAnswer("", 255);
  ASSERT_TRUE(Start());
  answer = WaitForAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialog::Outcome::kFailed);
  EXPECT_EQ(answer->error, "The file dialog ended with the error code 255");

  // A file to save need not exist yet.
  const std::string target = (desktop.folder() / "new.png").string();
  desktop.SetDialogAnswer(target + "\n");
  ASSERT_TRUE(Start(true));
  EXPECT_TRUE(dialog.Saves());
  answer = WaitForAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialog::Outcome::kChosen);
  EXPECT_EQ(answer->paths, Strings{target});
}

TEST_F(FileDialogRun, AnOpenDialogIsNotWaitedForAndASecondRequestIsIgnored) {
  desktop.HoldDialogOpen(true);
  desktop.SetDialogAnswer(Photo("a.jpg") + "\n");
  ASSERT_TRUE(Start());
  // A poll that waited for the dialog would wait until it gives up being
  // held and answers.
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(dialog.Poll());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(Start());  // ignored, without an error
  EXPECT_TRUE(dialog.IsOpen());
  desktop.HoldDialogOpen(false);
  const auto answer = WaitForAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->paths.size(), 1u);
  EXPECT_EQ(desktop.DialogStarts(), 1);
}

TEST_F(FileDialogRun, ClosingEndsTheDialogAndWaitsForIt) {
  desktop.HoldDialogOpen(true);
  ASSERT_TRUE(Start());
  // The fake has written its id once it runs.
  while (!std::filesystem::exists(desktop.folder() / "pid")) std::this_thread::sleep_for(5ms);
  const pid_t pid = desktop.LastDialogPid();
  dialog.Close();
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_TRUE(test::ProcessGone(pid));
  EXPECT_FALSE(dialog.Poll());

  // The destructor does the same for a dialog still open at the end.
  pid_t second = -1;
  {
    FileDialog another;
    std::string error;
    ASSERT_TRUE(another.Start({}, error));
    while (desktop.LastDialogPid() == pid) std::this_thread::sleep_for(5ms);
    second = desktop.LastDialogPid();
  }
  EXPECT_TRUE(test::ProcessGone(second));
}

TEST_F(FileDialogRun, AnAnswerPastTheLimitIsRefused) {
  // More lines than the open-file buffer ever held.
  const std::string line = Photo("a.jpg") + "\n";
  std::string huge;
  while (huge.size() <= kFileDialogAnswerLimit) huge += line;
  desktop.SetDialogAnswer(huge);
  ASSERT_TRUE(Start());
  const auto answer = WaitForAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, FileDialog::Outcome::kFailed);
  EXPECT_TRUE(answer->paths.empty());
  EXPECT_TRUE(test::ProcessGone(desktop.LastDialogPid()));
}

TEST_F(FileDialogRun, AMissingDialogProgramIsAnError) {
  desktop.RemoveDialogProgram();
  test::ScopedEnvironment path;
  path.Set("PATH", (desktop.folder() / "bin").string());  // no zenity anywhere
  std::string error;
  EXPECT_FALSE(dialog.Start({}, error));
  EXPECT_EQ(error, "The file dialog cannot be shown: the program zenity is not installed");
  EXPECT_FALSE(dialog.IsOpen());
}

}  // namespace
}  // namespace tarsel::platform
