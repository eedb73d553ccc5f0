// Retouching without a window: every collected photo is loaded, given the
// command line's settings and saved.
#pragma once

#include <filesystem>

#include "app/command_line.h"
#include "app/console.h"

namespace tarsel {

class PhotoEngine;

// Where the result of `input` goes: `outputPath` names the file itself, or
// its folder (when it ends in a separator or `namesFolder`, an existing
// folder, says so), or when empty the "Retouched" folder beside the input
// with "_retouched" before the extension.
struct OutputTarget {
  std::filesystem::path file;
  std::filesystem::path folder;  // to be made when missing; empty: the working folder
  bool defaultFolder = false;    // the "Retouched" folder, made without a message
};
OutputTarget DecideOutputTarget(const std::filesystem::path& input, const std::filesystem::path& outputPath,
                                bool namesFolder);

// Runs the command-line mode; returns the process exit code. Several photos
// with an output path that names one file are refused before anything is
// written: each result would replace the one before. Two results that would
// get one name in one folder (photos of one name from two folders) are told
// apart by the batch's rule: " (2)", " (3)", ... before the extension.
int RunCommandLineMode(PhotoEngine& engine, const CommandLineOptions& options, Console& console);

}  // namespace tarsel
