#include "app/console.h"

#include <cstdio>
#include <iostream>

namespace tarsel {

Console& StandardConsole() {
  static Console console{std::cout, [] {
                           std::cout.flush();
                           (void)std::getchar();
                         }};
  return console;
}

}  // namespace tarsel
