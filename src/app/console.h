// Where the command line's messages go: standard output and standard error
// in the program, captured in tests. Errors and warnings go to standard error
// as "title: message"; standard output keeps what a run reports as it goes.
// Nothing waits for a key: the messages are on standard error already, and a
// script run from a terminal must not stop at the first refusal.
#pragma once

#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>

namespace tarsel {

struct Console {
  std::ostream& out;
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

// Standard output and standard error.
Console& StandardConsole();

}  // namespace tarsel
