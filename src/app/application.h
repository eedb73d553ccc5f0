// The program's overall order: create and initialise the engine, load the
// inference library, read the command line, then either retouch from the
// command line or run the window.
#pragma once

#include <string>
#include <vector>

#include "app/console.h"

namespace tarsel {

class PhotoEngine;

// Runs the program over `args` (args[0] is the program path) with a newly
// created tool engine; returns the process exit code. During a command-line
// run SIGTERM, SIGINT and SIGHUP remove the temporary file of a save under
// way and end the process with 128 + the signal's number; the window closes
// on them as when its close button is pressed.
int RunApplication(const std::vector<std::string>& args);

// The same with a given engine (tests pass their own). The engine is deleted
// (DestroyAndDelete) only after a completed command-line run or after the
// window's call has returned, as main does.
int RunApplicationWith(PhotoEngine* engine, const std::vector<std::string>& args, Console& console);

}  // namespace tarsel
