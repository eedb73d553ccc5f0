// The program's overall order: create and initialise the engine, load the
// inference library, read the command line, then either retouch from the
// command line or run the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/console.h"

namespace tarsel {

class PhotoEngine;

// Ends the engine as its own operation does (its threads first), on every
// way out of the run.
struct EngineDestroyer {
  void operator()(PhotoEngine* engine) const;
};
using OwnedEngine = std::unique_ptr<PhotoEngine, EngineDestroyer>;

// Runs the program over `args` (args[0] is the program path) with a newly
// created tool engine; returns the process exit code. During a command-line
// run SIGTERM, SIGINT and SIGHUP remove the temporary file of a save under
// way and end the process with 128 + the signal's number; the window closes
// on them as when its close button is pressed.
int RunApplication(const std::vector<std::string>& args);

// The same with a given engine (tests pass their own), which is deleted
// (DestroyAndDelete) before it returns, whichever way the run ends.
int RunApplicationWith(OwnedEngine engine, const std::vector<std::string>& args, Console& console);

}  // namespace tarsel
