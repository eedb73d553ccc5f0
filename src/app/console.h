// Where the command line's messages go and how the program waits for a key:
// standard output, standard error and standard input in the program,
// captured in tests. Errors and warnings go to standard error as
// "title: message"; standard output keeps what a run reports as it goes.
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>

namespace tarsel {

struct Console {
  std::ostream& out;
  std::function<void()> waitForKey;
  std::ostream* err = &std::cerr;
};

// Titles of the command line's own messages.
inline constexpr char kCommandLineError[] = "Command Line Error";
inline constexpr char kCommandLineWarning[] = "Command Line Warning";
inline constexpr char kLoadImageError[] = "Load Image Error";

// Writes "title: message" and a line end to the console's standard error.
void PrintError(Console& console, const std::string& title, const std::string& message);

// `path` as messages show it: in double quotes, with quotes and backslashes
// inside escaped by a backslash.
std::string QuotedPath(const std::filesystem::path& path);

// Standard output, and one character read from standard input when that is
// a terminal (no wait otherwise).
Console& StandardConsole();

}  // namespace tarsel
