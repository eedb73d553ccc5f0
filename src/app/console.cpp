#include "app/console.h"

#include <cstdio>
#include <iostream>
#include <sstream>

#include "platform/terminal.h"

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
  static Console console{std::cout, [] {
                           std::cout.flush();
                           // Only a person at a terminal can press the key: a
                           // script's open pipe would hold the program for ever.
                           if (platform::StandardInputIsTerminal()) (void)std::getchar();
                         }};
  return console;
}

}  // namespace tarsel
