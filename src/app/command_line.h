// The program's command line: plain photo paths open the window; "-input"
// retouches photos without a window (the command-line mode).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/console.h"

namespace tarsel {

struct CommandLineOptions {
  std::vector<std::filesystem::path> inputFiles;  // photos to retouch, in the order found
  std::filesystem::path inputPath;                // "-input" value; for a pattern, its folder
  std::string extensionFilter;                    // "-input" pattern's extension, lower case, with the dot
  bool extensionFilterActive = false;
  std::filesystem::path outputPath;  // "-output"
  bool masked = false;               // "-masked"
  float effectDepth = 1.0f;          // "-depth" / 100
  int resolutionClass = 0;           // "-highresolution": 0 automatic, 1 close-up, 2 half-length, 3 full-length
  bool argumentsHandled = false;     // nothing left to try as a photo
  bool interfaceMode = true;         // the window is to be run
};

// True exactly for ".jpg", ".jpeg", ".png", ".bmp", ".tif" and ".tiff"; the
// caller lower-cases first.
bool IsAcceptedImageExtension(std::string extension);

// The extension of a path's file name, ASCII lower case, with its dot.
std::string LowerCaseExtension(const std::filesystem::path& path);

// Reads the arguments (args[0] is the program). Returns 1 when the program
// must end with exit code 1 (after its message on standard error), else 0.
// Refused: an unknown option, "-input" without a value, an input folder that
// is missing, empty or cannot be read (the reason named), a bad resolution
// value, and a photo named on its own that is missing, is not a JPEG, PNG,
// TIFF or BMP photo by its content, or whose extension is none of the
// accepted ones.
int ParseCommandLine(const std::vector<std::string>& args, CommandLineOptions& options, Console& console);

}  // namespace tarsel
