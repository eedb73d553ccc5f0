// What SIGTERM, SIGINT and SIGHUP do while the program runs. Each scope
// installs its handlers for the three signals and gives the previous ones
// back when it ends.
#pragma once

#include <signal.h>

#include <array>

namespace tarsel::platform {

// The handlers of the three termination signals, exchanged for a lifetime.
class TerminationHandlers {
 public:
  explicit TerminationHandlers(void (*handler)(int));
  ~TerminationHandlers();
  TerminationHandlers(const TerminationHandlers&) = delete;
  TerminationHandlers& operator=(const TerminationHandlers&) = delete;

 private:
  std::array<struct sigaction, 3> previous_{};
};

// A polite request to close the window: a signal only raises a flag that
// the frame loop reads, so the run ends the way closing the window ends it
// (settings written, a save under way finished or never begun, exit code 0).
class TerminationRequestScope {
 public:
  TerminationRequestScope();
  TerminationRequestScope(const TerminationRequestScope&) = delete;
  TerminationRequestScope& operator=(const TerminationRequestScope&) = delete;

  // True once a signal has arrived since the scope began.
  static bool Requested();

 private:
  TerminationHandlers handlers_;
};

// A run without a window: a signal removes the temporary files being
// written (temporary_files.h) and ends the process at once with exit code
// 128 + the signal's number, as the shell reports a process the signal ended.
class TerminationEndsRunScope {
 public:
  TerminationEndsRunScope();
  TerminationEndsRunScope(const TerminationEndsRunScope&) = delete;
  TerminationEndsRunScope& operator=(const TerminationEndsRunScope&) = delete;

 private:
  TerminationHandlers handlers_;
};

}  // namespace tarsel::platform
