#include "app/console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace tarsel {

Console& StandardConsole() {
  static Console console{std::cout, [] {
                           std::cout.flush();
                           // Only a person at a terminal can press the key: a
                           // script's open pipe would hold the program for ever.
                           if (isatty(STDIN_FILENO)) (void)std::getchar();
                         }};
  return console;
}

}  // namespace tarsel
