// Runs another program (or this test binary again) as a child process, for
// what needs a fresh process: a different OpenCL setup, the model script, the
// program as a script would run it.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tarsel::test {

struct ChildResult {
  int exitCode = -1;  // -1 when the child could not be started, did not exit normally or was killed
  std::string output;  // its standard output (and standard error when asked for)
  std::string errors;  // its standard error, when asked for apart
};

struct ChildOptions {
  ChildOptions() = default;  // set field by field
  // Added to this process's environment, replacing variables of the same name.
  std::vector<std::pair<std::string, std::string>> environment;
  // Left out of the environment.
  std::vector<std::string> unset;
  // Standard error goes into the output too.
  bool captureErrors = false;
  // Standard error is kept apart, in ChildResult::errors.
  bool errorsApart = false;
  // Standard input is a pipe that stays open and never delivers anything, as
  // when a script starts the program from a pipeline.
  bool holdInput = false;
  // Standard input is a terminal (a pseudo-terminal whose other end is held
  // open and never typed into), as when a person or a script in a terminal
  // starts the program.
  bool terminalInput = false;
  // The child is killed when it runs longer (0: it may run for ever).
  std::chrono::seconds timeout{0};
};

// This process's environment with `options.environment` added (replacing
// variables of the same name) and `options.unset` left out.
std::vector<std::string> ChildEnvironment(const ChildOptions& options);

// Pointers to the strings, ended by a null pointer, as posix_spawn and exec
// take an argument list or an environment; valid while `strings` is.
std::vector<char*> ExecPointers(const std::vector<std::string>& strings);

// Starts argv[0] (searched in PATH when it has no "/") with `argv` and waits
// for it to end. No shell is involved.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options);
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace tarsel::test
