// The texts of the file dialog: the command line of the dialog program and
// the reading of its answer. Pure functions, no process is started here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::platform {

struct FileDialogRequest {
  bool save = false;                    // choose one file to write instead of files to open
  std::string title;                    // the dialog's title; empty keeps the dialog program's own
  std::string filterName;               // "Image Files"
  std::vector<std::string> extensions;  // ".jpg", ...: the files shown, in any case of the letters
  std::string proposedPath;             // save mode: the folder and name offered first
  unsigned long parentWindow = 0;       // X11 window the dialog belongs to; 0 for none
};

// The longest answer taken from the dialog, in bytes: thousands of paths,
// far more than any one choice of files; a longer answer is refused whole.
inline constexpr std::size_t kFileDialogAnswerLimit = 1'000'000;

// "*.[jJ][pP][gG]": a file pattern for `extension` (with its dot) that
// matches its letters in either case; cameras write ".JPG".
std::string AnyCasePattern(std::string_view extension);

// The filter as the dialog program reads it: the name with the patterns in
// brackets ("Image Files (*.jpg; *.png)"), a bar, then the any-case patterns.
std::string FilterArgument(const std::string& name, const std::vector<std::string>& extensions);

// The dialog program's command line for `request`, its name first. Several
// files may be chosen to open; one path is written per line.
std::vector<std::string> FileDialogArguments(const FileDialogRequest& request);

// The paths of the answer, one per line, in order; empty lines are dropped.
std::vector<std::string> SplitDialogAnswer(std::string_view answer);

}  // namespace tarsel::platform
