// Where the command line's messages go and how the program waits for a key:
// standard output, standard error and standard input in the program,
// captured in tests.
#pragma once

#include <functional>
#include <iostream>
#include <ostream>

namespace tarsel {

struct Console {
  std::ostream& out;
  std::function<void()> waitForKey;
  std::ostream* err = &std::cerr;  // errors the engine queued
};

// Standard output, and one character read from standard input when that is
// a terminal (no wait otherwise).
Console& StandardConsole();

}  // namespace tarsel
