#include "app/console.h"

#include <iostream>
#include <sstream>

namespace tarsel {

void PrintError(Console& console, const std::string& title, const std::string& message) {
  // Flushed at once: a script that reads both streams sees each line where
  // it happened, and the line survives an exit that skips the buffers.
  *console.err << title << ": " << message << std::endl;
}

std::string QuotedPath(const std::filesystem::path& path) {
  std::ostringstream text;
  text << path;
  return text.str();
}

Console& StandardConsole() {
  static Console console{std::cout};
  return console;
}

}  // namespace tarsel
