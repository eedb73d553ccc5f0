// Stand-ins for the desktop programs the window starts: the file dialog
// (zenity) and the browser opener (xdg-open), put first on PATH for the
// object's lifetime. They record how they were started and answer as told.
// Every test process also has harmless stand-ins of both behind the real
// PATH's front (test_environment.cpp), so that no test ever pops a real
// dialog or browser on a developer's desktop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support/scoped_environment.h"
#include "test_support/test_environment.h"

namespace tarsel::test {

class FakeDesktop {
 public:
  FakeDesktop();
  ~FakeDesktop();
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // What the next dialogs print and their exit code (0 chosen, 1 cancel).
  void SetDialogAnswer(const std::string& printed, int exitCode = 0);
  // While held, a dialog stays open (as a user still choosing) until
  // released or ended, or for 20 s: a program that wrongly waits for an open
  // dialog then sees it answer, and its test fails instead of hanging.
  void HoldDialogOpen(bool held);
  // Makes zenity absent from PATH altogether.
  void RemoveDialogProgram();

  // How many dialogs were started, and the arguments of the last one (its
  // name first), or none before the first.
  int DialogStarts() const;
  std::optional<std::vector<std::string>> LastDialogArguments() const;
  // The process id of the last dialog started, -1 before the first.
  pid_t LastDialogPid() const;

  // The arguments xdg-open received (its name first), waiting up to
  // `timeout` for it to have been started; none when it was not.
  std::optional<std::vector<std::string>> BrowserArguments(std::chrono::milliseconds timeout) const;

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  ScratchFolder folder_{"desktop"};
  ScopedEnvironment environment_;
};

// Whether process `pid` is gone: ended and waited for (not a zombie).
bool ProcessGone(pid_t pid);

}  // namespace tarsel::test
