// Runs another program (or this test binary again) as a child process, for
// what needs a fresh process: a different OpenCL setup, the model script.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarsel::test {

struct ChildResult {
  int exitCode = -1;  // -1 when the child could not be started or did not exit normally
  std::string output;  // its standard output
};

// Starts argv[0] (searched in PATH when it has no "/") with `argv`, this
// process's environment plus `environment`, and waits for it to end. No shell
// is involved.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace tarsel::test
