// The desktop's file dialog, run as a program of its own (zenity) and read
// through a pipe without waiting, so that the window goes on drawing and
// answering the desktop while the user chooses. One dialog at a time; GUI
// thread only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog_text.h"

namespace tarsel::platform {

class FileDialog {
 public:
  FileDialog() = default;
  // Ends a dialog that is still open and waits for its process.
  ~FileDialog();
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  enum class Outcome { kChosen, kCancelled, kFailed };
  struct Answer {
    Outcome outcome = Outcome::kCancelled;
    // kChosen: the chosen paths in the dialog's order. To open, only paths
    // that exist are kept; to save, the one path as chosen.
    std::vector<std::string> paths;
    std::string error;  // kFailed: why, in words for the user
    // kChosen, to open: the chosen paths that name nothing (a name the dialog
    // could not hand over whole, or a typed prefix that it completed), in
    // the dialog's order, for the user to be told.
    std::vector<std::string> missing;
  };

  // Starts the dialog for `request`. False while a dialog is open already
  // (the request is ignored, `error` stays empty) or when the dialog program
  // cannot be started (`error` tells why).
  bool Start(const FileDialogRequest& request, std::string& error);
  bool IsOpen() const { return pid_ > 0; }
  // Whether the open dialog is one that chooses a file to save.
  bool Saves() const { return IsOpen() && save_; }

  // Without waiting: takes what the dialog has written so far and, once it
  // has closed, its answer (at most once per dialog). Nothing while it is
  // still open or when none was started.
  std::optional<Answer> Poll();
  // Without reading or waiting: whether the open dialog has written or
  // closed its output since the last Poll, so that Poll has news.
  bool HasNews() const;

  // Ends an open dialog and waits for its process; no answer follows.
  void Close();

 private:
  Answer Finish(int status);
  void ClosePipe();

  pid_t pid_ = -1;
  int pipe_ = -1;
  bool save_ = false;
  std::string answer_;
};

}  // namespace tarsel::platform
